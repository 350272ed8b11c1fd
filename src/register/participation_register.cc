#include "register/participation_register.h"

#include "main/door.h"
#include "questionnaire/answer_file.h"
#include "register/register_record.h"

namespace zarvo {

namespace {

constexpr size_t kDatePart = kRegisterDateWidth;
constexpr size_t kNamePart = kRegisterNameStart;

std::unique_ptr<AppendFile> OpenForAppending(Door& door) {
  std::string why;
  auto file = door.platform.OpenForAppending(kRegisterName, &why);
  if (!file) door.Fail(std::string("cannot open ") + kRegisterName + ": " + why);
  return file;
}

/// Streams the register from its first line and returns the date part of
/// the first line whose name part is the user's (and, when `date` is given,
/// whose date part is that date). The file is searched for the name a block
/// at a time and only the block is kept, so time grows with the register's
/// size as a plain search does and memory stays flat; events are polled
/// between blocks.
std::optional<std::string> FindRecord(Door& door, const std::string* date) {
  door.EventPoll();
  std::string why;
  auto file = door.platform.OpenForReading(kRegisterName, &why);
  if (!file) door.Fail(std::string("cannot open ") + kRegisterName + ": " + why);
  const std::string& name = door.dropInfo.userName;
  std::string line;
  for (;;) {
    // Lines too short to hold a name part never match.
    switch (file->FindLine(kNamePart, name, [&door] { door.EventPoll(); }, &line, &why)) {
      case LineFile::kLine:
        break;
      case LineFile::kEnd:
        return std::nullopt;
      case LineFile::kError:
        door.Fail(std::string("cannot read ") + kRegisterName + ": " + why);
    }
    if (date && line.compare(0, kDatePart, *date) != 0) continue;
    return line.substr(0, kDatePart);
  }
}

void Refuse(Door& door, const std::string& first, const std::string& second) {
  door.terminal.LocalWrite(first, true);
  door.terminal.LocalWrite(second, true);
  door.terminal.RemoteWrite(first, true);
  door.terminal.RemoteWrite(second, true);
  door.ReturnToBoard();
}

}  // namespace

std::string RegisterRecord(const std::string& date, const std::string& time,
                           const std::string& userName) {
  return date + time + userName + "\r\n";
}

void CheckParticipation(Door& door) {
  door.EventPoll();
  OpenForAppending(door).reset();
  if (door.HasSwitch("/O")) {
    if (auto found = FindRecord(door, nullptr))
      Refuse(door, "You have already answered this questionaire on " + *found + "...",
             "This questionaire is only allowed to be answered once...");
  }
  door.EventPoll();
  if (door.HasSwitch("/D")) {
    const std::string today = door.platform.ReadClock().date;
    if (FindRecord(door, &today))
      Refuse(door, "You have already answered this questionaire today",
             "This questionaire is only allowed to be answered once today ...");
  }
}

void RecordParticipation(Door& door) {
  CloseQuestionnaireFiles(door);
  door.EventPoll();
  auto file = OpenForAppending(door);
  door.EventPoll();
  const ClockReading now = door.platform.ReadClock();
  Status s = file->Append(RegisterRecord(now.date, now.time, door.dropInfo.userName));
  if (!s.ok) door.Fail(std::string("cannot write ") + kRegisterName + ": " + s.message);
}

}  // namespace zarvo
