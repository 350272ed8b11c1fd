// zarvo.dat, the register of callers who played the script to its end.
#pragma once

#include <optional>
#include <string>

namespace zarvo {

class Door;
class Platform;

inline constexpr const char* kRegisterName = "zarvo.dat";

/// One register line: date, time and user name, no separators.
std::string RegisterRecord(const std::string& date, const std::string& time,
                           const std::string& userName);

/// Creates the register when missing, then refuses a caller whom /O or /D
/// excludes (through ReturnToBoard); returns when the caller may go on.
void CheckParticipation(Door& door);

/// Closes the questionnaire files and appends the caller's record.
void RecordParticipation(Door& door);

}  // namespace zarvo
