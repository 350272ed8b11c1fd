// SPDX-License-Identifier: MIT
// zarvo.dat, the register of callers who played the script to its end.
#pragma once

#include <cstddef>
#include <string>

#include "format/register_record.h"

namespace zarvo {

class ExitPaths;
class Clock;
class Files;
class Terminal;
struct RunFacts;

/// One register line: date, time and user name, no separators.
std::string RegisterRecord(const std::string& date, const std::string& time,
                           const std::string& userName);

/// Creates the register when missing, then refuses a caller whom /O or /D
/// excludes (through ReturnToBoard); returns when the caller may go on.
void CheckParticipation(Terminal& terminal, ExitPaths& exits, const RunFacts& facts,
                        Files& files, Clock& clock);

/// Appends the caller's record (the questionnaire files are closed first by
/// the frame).
void RecordParticipation(ExitPaths& exits, const RunFacts& facts, Files& files, Clock& clock);

}  // namespace zarvo
