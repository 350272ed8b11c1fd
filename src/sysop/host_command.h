// SPDX-License-Identifier: MIT
// `zarvo-sysop host`: what the door would make of its host in a node
// directory, read with the door's own code, the remote line never opened.
#pragma once

#include <iosfwd>
#include <string>

namespace zarvo::sysop {

struct HostOptions {
  std::string dir;  // the node directory; empty: the current one
};

/// Prints the drop file, the caller, the remote line and why, telnet, the code
/// pages, the deadline, the node and the files the door would open, then a
/// "warning: " line for each thing the door would warn of (a ZARVO_* name
/// it does not know, a setting the drop file leaves unused, a drop file
/// line it reads as nothing). Exit status: 0 when the door would start
/// without a warning, 1 with one or where it would fail (the door's report
/// on `err`), 2 when the directory cannot be entered.
int RunHost(const HostOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zarvo::sysop
