// SPDX-License-Identifier: MIT
// How a fallible call reports failure, in the door and in zarvo-sysop alike.
#pragma once

#include <string>
#include <utility>

namespace zarvo {

/// The one way a fallible call reports failure: ok, or a message naming
/// what failed and why (for the failure report). `remoteLost` marks the
/// remote line gone (hang-up, end of file, read error), which the door
/// ends through its lost-remote path instead of a report.
struct [[nodiscard]] Status {
  bool ok = true;
  std::string message;
  bool remoteLost = false;
  static Status Ok() { return {}; }
  static Status Fail(std::string m) { return {false, std::move(m), false}; }
  static Status RemoteLost(std::string m) { return {false, std::move(m), true}; }
};

}  // namespace zarvo
