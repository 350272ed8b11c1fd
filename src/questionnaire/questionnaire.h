// SPDX-License-Identifier: MIT
// The questionnaire of one run: it opens the script and the answer file,
// plays the script and closes the files. What it reaches through is given
// once: the screens, the exit paths, the run's facts, the files and the
// clock; its own state (the answer being typed, the question count, the
// open files) is its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/exits.h"
#include "core/platform.h"
#include "core/run_facts.h"
#include "format/script_line.h"
#include "questionnaire/answer_editor.h"
#include "questionnaire/answer_file.h"
#include "terminal/terminal.h"

namespace zarvo {

/// Where a run that continues an unfinished one starts.
struct ResumePlan {
  std::string continuationLine;  // written after the header
  uint64_t scriptLines = 0;      // script lines already played, passed over unseen
  uint64_t questions = 0;        // numbered questions among them
};

class Questionnaire : public AnswerSink {
 public:
  Questionnaire(Terminal& t, ExitPaths& e, const RunFacts& f, Files& fs, Clock& c)
      : terminal_(t), exits_(e), facts_(f), files_(fs), clock_(c) {}

  /// Opens the script and the answer file and writes the caller's header.
  void OpenFiles();
  /// Makes this run continue an unfinished one: set before OpenFiles.
  void ResumeAfter(ResumePlan plan) { resume_ = std::move(plan); }
  /// The sysop's stop, in the answer file of a run that may be resumed:
  /// a number held for an entry not begun is dropped.
  void NoteSysopStop();
  /// Plays the open script to its end (a character 26 ends it too).
  void PlayScript();
  /// Closes the script, then the answer file. A caller whose last answer
  /// did not reach the file is not recorded: the door ends here.
  void CloseFiles();
  /// Closes the answer file, if still open, at the very end of a run:
  /// writes a number held for an unfinished entry and returns that write's
  /// failure.
  [[nodiscard]] Status CloseAnswerFile() { return answers_.Close(); }
  /// True while a line written to the answer file is not yet durable.
  bool AnswersUnsettled() const { return answers_.Unsettled(); }
  /// Makes the written lines durable; a failure ends the door as a failed
  /// write does, the line cut back off.
  void SettleAnswers();
  /// Takes an answer file already open, without a header (a stage played
  /// alone).
  void UseAnswerFile(std::unique_ptr<AppendFile> file) { answers_.Open(std::move(file)); }

  /// Counts a numbered question and holds its number for the answer file,
  /// unless /NONUM is given.
  void NumberQuestion();
  /// Reads the answer to a line of `kind`: one line, or for an essay lines
  /// until an empty one.
  void ReadAnswer(ScriptLineKind kind);
  /// The line typed last; after an answer line, its text and a CR.
  const std::string& answerBuffer() const { return answerBuffer_; }
  /// The caller's header once it is in the answer file: date and time as
  /// written (empty before).
  const std::string& headerDate() const { return headerDate_; }
  const std::string& headerTime() const { return headerTime_; }

  /// An answer line: the run's indent, the text, CR LF; a failed write
  /// ends the door.
  void AppendAnswer(std::string_view text) override;

 private:
  bool NextPiece(std::string* piece, bool* more, bool inLine);
  bool NextLine(std::string* line, bool* more);
  void ShowRest(bool show);
  /// Asks again until the answer just read matches the list.
  void AskUntilValid(ScriptLineKind kind, const std::string& validList);
  void AppendAnswerLine(std::string_view text);
  /// "Answer limit reached" on both screens, then the return to the board.
  [[noreturn]] void AnswerLimitReached();
  [[noreturn]] void AnswerFileFailed(const std::string& reason);

  Terminal& terminal_;
  ExitPaths& exits_;
  const RunFacts& facts_;
  Files& files_;
  Clock& clock_;

  std::string answerBuffer_;
  /// Numbered questions met so far. Counted in whole numbers, so a number
  /// is never repeated however long the script.
  uint64_t questionCounter_ = 0;
  std::unique_ptr<LineFile> script_;
  AnswerFile answers_;
  std::string headerDate_, headerTime_;
  ResumePlan resume_;
};

}  // namespace zarvo
