#include "questionnaire/answer_file.h"

#include "main/door.h"

namespace zarvo {

Status AnswerFile::Append(std::string_view bytes) {
  if (!file_) return Status::Fail("not open");
  return file_->Append(bytes);
}

Status AnswerFile::AppendLine(std::string_view text) {
  if (!file_) return Status::Fail("not open");
  std::string line = std::move(prefix_);
  prefix_.clear();
  line.append(text);
  line += "\r\n";
  return file_->Append(line);
}

Status AnswerFile::Close() {
  Status s;
  if (file_ && !prefix_.empty()) s = file_->Append(prefix_);
  prefix_.clear();
  file_.reset();
  return s;
}

std::string CallerHeader(const std::string& userName, const std::string& date,
                         const std::string& time) {
  return " \r\n" + std::string(80, '-') + "\r\n" + userName + " " + date + " " +
         time + "\r\n";
}

void OpenQuestionnaireFiles(Door& door) {
  std::string why;
  door.EventPoll();
  door.script = door.platform.OpenForReading(kScriptName, &why);
  if (!door.script) {
    door.terminal.LocalWrite(std::string(kScriptName) + " cannot be opened: " + why, true);
    door.ReturnToBoard(kExitFileFailure);
  }
  door.terminal.LocalWrite("Zarvo.que has been opened successfully", true);
  door.EventPoll();
  auto file = door.platform.OpenForAppending(kAnswerFileName, &why);
  if (!file) AnswerFileFailed(door, why);
  door.answers.Open(std::move(file));
  door.terminal.LocalWrite("zarvo.ans has been opened successfully", true);
  door.EventPoll();
  ClockReading now = door.platform.ReadClock();
  Status s = door.answers.Append(CallerHeader(door.dropInfo.userName, now.date, now.time));
  if (!s.ok) AnswerFileFailed(door, s.message);
  door.EventPoll();
}

void CloseQuestionnaireFiles(Door& door) {
  door.EventPoll();
  door.script.reset();
  door.answers.Close();
}

void AppendAnswerLine(Door& door, std::string_view text) {
  Status s = door.answers.AppendLine(text);
  if (!s.ok) AnswerFileFailed(door, s.message);
  // Polled after the write, so an event at this moment cannot lose the line.
  door.EventPoll();
}

void AnswerFileFailed(Door& door, const std::string& reason) {
  door.terminal.LocalWrite(std::string(kAnswerFileName) + " cannot be written: " + reason,
                           true);
  door.ReturnToBoard(kExitFileFailure);
}

}  // namespace zarvo
