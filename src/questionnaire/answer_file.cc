// SPDX-License-Identifier: MIT
#include "questionnaire/answer_file.h"

#include "format/answer_layout.h"
#include "questionnaire/questionnaire.h"

namespace zarvo {

Status AnswerFile::Write(std::string_view bytes) {
  if (static_cast<int64_t>(bytes.size()) > room_) {
    limitReached_ = true;
    return Status::Fail("the answer limit is reached");
  }
  Status s = file_->Append(bytes);
  if (s.ok) room_ -= static_cast<int64_t>(bytes.size());
  else failed_ = true;
  return s;
}

Status AnswerFile::Settle() {
  if (!file_) return Status::Ok();
  Status s = file_->Settle();
  if (!s.ok) failed_ = true;
  return s;
}

Status AnswerFile::Append(std::string_view bytes) {
  if (!file_) return Status::Fail("not open");
  return Write(bytes);
}

Status AnswerFile::AppendLine(std::string_view text) {
  if (!file_) return Status::Fail("not open");
  std::string line = std::move(prefix_);
  prefix_.clear();
  line.append(text);
  line += "\r\n";
  return Write(line);
}

Status AnswerFile::Close() {
  Status s;
  // A held number ends its own line, so the next writer's line (another
  // node's, in a shared file) starts a line of its own; unless the run's
  // limit ended it.
  if (file_ && !prefix_.empty() && !limitReached_ && !failed_) s = Write(prefix_ + "\r\n");
  prefix_.clear();
  if (file_) {
    Status closed = file_->Close();
    if (s.ok) s = closed;
  }
  file_.reset();
  return s;
}

void Questionnaire::OpenFiles() {
  exits_.EventPoll();
  Status s = files_.OpenForReading(kScriptName, &script_);
  if (!s.ok) {
    terminal_.LocalWrite(std::string(kScriptName) + " cannot be opened: " + s.message, true);
    exits_.ReturnToBoard(kExitFileFailure);
  }
  terminal_.LocalWrite("Zarvo.que has been opened successfully", true);
  exits_.EventPoll();
  std::unique_ptr<AppendFile> file;
  s = files_.OpenForAppending(facts_.answerPath, &file);
  if (!s.ok) AnswerFileFailed(s.message);
  answers_.Open(std::move(file), facts_.maxAnswerBytes);
  terminal_.LocalWrite("zarvo.ans has been opened successfully", true);
  exits_.EventPoll();
  ClockReading now = clock_.ReadClock();
  s = answers_.Append(CallerHeader(facts_.dropInfo.userName, now.date, now.time));
  if (!s.ok && answers_.LimitReached()) AnswerLimitReached();
  if (!s.ok) AnswerFileFailed(s.message);
  headerDate_ = now.date;
  headerTime_ = now.time;
  exits_.EventPoll();
  if (!resume_.continuationLine.empty()) AppendAnswerLine(resume_.continuationLine);
}

void Questionnaire::NoteSysopStop() {
  if (headerDate_.empty() || !answers_.isOpen()) return;
  answers_.DropPrefix();
  // The run ends either way; a line that cannot be written leaves the run
  // one that may be offered again.
  (void)answers_.AppendLine(kSysopStopLine);
}

void Questionnaire::CloseFiles() {
  exits_.EventPoll();
  script_.reset();
  // A caller whose last answer did not reach the file is not recorded.
  Status s = answers_.Close();
  if (!s.ok) AnswerFileFailed(s.message);
}

void Questionnaire::AppendAnswer(std::string_view text) {
  AppendAnswerLine(facts_.answerIndent + std::string(text));
}

void Questionnaire::AppendAnswerLine(std::string_view text) {
  Status s = answers_.AppendLine(text);
  if (!s.ok && answers_.LimitReached()) AnswerLimitReached();
  if (!s.ok) AnswerFileFailed(s.message);
  // Polled after the write, so an event at this moment cannot lose the line.
  exits_.EventPoll();
}

void Questionnaire::SettleAnswers() {
  if (Status s = answers_.Settle(); !s.ok) AnswerFileFailed(s.message);
}

void Questionnaire::AnswerLimitReached() {
  // As the other ends the caller did not choose: the caller's screen, then
  // the local one, each a line of its own.
  terminal_.MirrorLine("Answer limit reached");
  exits_.ReturnToBoard(kExitOk);
  __builtin_unreachable();
}

void Questionnaire::AnswerFileFailed(const std::string& reason) {
  terminal_.LocalWrite(facts_.answerPath + " cannot be written: " + reason, true);
  exits_.ReturnToBoard(kExitFileFailure);
  // The exit paths never return; the compiler cannot see that through the
  // interface.
  __builtin_unreachable();
}

}  // namespace zarvo
