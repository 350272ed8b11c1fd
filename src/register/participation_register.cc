// SPDX-License-Identifier: MIT
#include "register/participation_register.h"

#include <optional>

#include "core/exits.h"
#include "core/platform.h"
#include "core/run_facts.h"
#include "terminal/terminal.h"
#include "format/register_record.h"
#include "register/record_search.h"

namespace zarvo {

namespace {

constexpr size_t kDatePart = kRegisterDateWidth;
constexpr size_t kNamePart = kRegisterNameStart;

std::unique_ptr<AppendFile> OpenForAppending(ExitPaths& exits, Files& files) {
  std::unique_ptr<AppendFile> file;
  Status s = files.OpenForAppending(kRegisterName, &file);
  if (!s.ok) exits.Fail(std::string("cannot open ") + kRegisterName + ": " + s.message);
  return file;
}

/// Streams the register from its first line and returns the date part of
/// the first line whose name part is the user's (and, when `date` is given,
/// whose date part is that date). The file is searched for the name a block
/// at a time and only the block is kept, so time grows with the register's
/// size as a plain search does and memory stays flat; events are polled
/// between blocks.
std::optional<std::string> FindRecord(ExitPaths& exits, const RunFacts& facts,
                                      Files& files, const std::string* date) {
  exits.EventPoll();
  std::unique_ptr<LineFile> file;
  Status s = files.OpenForReading(kRegisterName, &file);
  if (!s.ok) exits.Fail(std::string("cannot open ") + kRegisterName + ": " + s.message);
  const std::string& name = facts.dropInfo.userName;
  std::string line;
  RecordSearch search(kNamePart, name);
  for (;;) {
    // Lines too short to hold a name part never match.
    bool end = false;
    s = search.Next(*file, [&exits] { exits.EventPoll(); }, &line, &end);
    if (!s.ok) {
      exits.EventPoll();  // a signal that broke off the read ends the run its own way
      exits.Fail(std::string("cannot read ") + kRegisterName + ": " + s.message);
    }
    if (end) return std::nullopt;
    if (date && line.compare(0, kDatePart, *date) != 0) continue;
    return line.substr(0, kDatePart);
  }
}

void Refuse(Terminal& terminal, ExitPaths& exits, const std::string& first,
            const std::string& second) {
  terminal.LocalFirst();
  terminal.LocalWrite(first, true);
  terminal.LocalWrite(second, true);
  terminal.RemoteWrite(first, true);
  terminal.RemoteWrite(second, true);
  exits.ReturnToBoard();
}

}  // namespace

std::string RegisterRecord(const std::string& date, const std::string& time,
                           const std::string& userName) {
  return date + time + userName + "\r\n";
}

void CheckParticipation(Terminal& terminal, ExitPaths& exits, const RunFacts& facts,
                        Files& files, Clock& clock) {
  exits.EventPoll();
  OpenForAppending(exits, files).reset();
  if (facts.switches.onceOnly) {
    if (auto found = FindRecord(exits, facts, files, nullptr))
      Refuse(terminal, exits,
             "You have already answered this questionaire on " + *found + "...",
             "This questionaire is only allowed to be answered once...");
  }
  exits.EventPoll();
  // A record that the once-a-day rule finds is one the once-only rule has
  // already found: with both switches the second scan could never refuse.
  if (facts.switches.onceADay && !facts.switches.onceOnly) {
    const std::string today = clock.ReadClock().date;
    if (FindRecord(exits, facts, files, &today))
      Refuse(terminal, exits, "You have already answered this questionaire today",
             "This questionaire is only allowed to be answered once today ...");
  }
}

void RecordParticipation(ExitPaths& exits, const RunFacts& facts, Files& files, Clock& clock) {
  exits.EventPoll();
  auto file = OpenForAppending(exits, files);
  exits.EventPoll();
  const ClockReading now = clock.ReadClock();
  Status s = file->Append(RegisterRecord(now.date, now.time, facts.dropInfo.userName));
  if (s.ok) s = file->Close();
  if (!s.ok) exits.Fail(std::string("cannot write ") + kRegisterName + ": " + s.message);
}

}  // namespace zarvo
