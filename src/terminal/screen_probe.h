// SPDX-License-Identifier: MIT
// Learning the caller's screen size before the banner, when the sysop asks
// for it (ZARVO_SCREEN=auto): the telnet client's window size, else the
// drop file's, else where the cursor of an ANSI terminal stops when sent
// as far down and right as it goes.
#pragma once

#include <string>

#include "core/platform.h"
#include "core/run_facts.h"

namespace zarvo {

class Terminal;

/// With ZARVO_REMOTE_CHARSET=auto it learns the code page too: the drop
/// file's, else, for a caller with ANSI, whether a zero-width character
/// moves the cursor.
/// Where each came from, for the sysop: "size 132x50 from the telnet
/// window size; code page UTF-8 (...)". Empty when nothing was asked.
std::string LearnCallerScreen(Terminal& terminal, Clock& clock, const RunFacts& facts);

}  // namespace zarvo
