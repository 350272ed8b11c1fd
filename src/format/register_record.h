// SPDX-License-Identifier: MIT
// The layout of a register line: date, time and user name, no separators.
#pragma once

#include <cstddef>
#include <string_view>

namespace zarvo {

/// The register's file name, in the node directory.
inline constexpr const char* kRegisterName = "zarvo.dat";

/// Width of the date part (mm-dd-yyyy), columns 1 to 10.
inline constexpr size_t kRegisterDateWidth = 10;
/// Where the name part begins: after the date and the time (hh:mm:ss).
inline constexpr size_t kRegisterNameStart = 18;

/// The first 10 characters of a register line.
inline std::string_view RegisterDatePart(std::string_view line) {
  return line.substr(0, kRegisterDateWidth);
}
/// Columns 11 to 18 of a register line (shorter when the line is).
inline std::string_view RegisterTimePart(std::string_view line) {
  return line.size() > kRegisterDateWidth
             ? line.substr(kRegisterDateWidth, kRegisterNameStart - kRegisterDateWidth)
             : std::string_view();
}
/// True for a line that the once-only and once-a-day rules can match: any
/// 18 bytes, then the name part (which may be empty). Shorter lines match
/// no user name.
inline bool HoldsNamePart(std::string_view line) { return line.size() >= kRegisterNameStart; }
/// Everything after the first 18 characters; empty for shorter lines.
inline std::string_view RegisterNamePart(std::string_view line) {
  return line.size() > kRegisterNameStart ? line.substr(kRegisterNameStart)
                                          : std::string_view();
}

}  // namespace zarvo
