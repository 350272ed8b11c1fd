// SPDX-License-Identifier: MIT
#include "questionnaire/question_script.h"

#include "format/answer_layout.h"
#include "format/script_line.h"
#include "format/valid_list.h"
#include "questionnaire/answer_editor.h"
#include "questionnaire/questionnaire.h"
#include "questionnaire/pause_prompt.h"
#include "timekeeping/time_budget.h"

namespace zarvo {

namespace {

// Display lines longer than this are shown piece by piece, so no line of
// the script has to fit in memory to be shown.
constexpr size_t kPiece = 64 * 1024;

}  // namespace

/// Reads the next piece of the script into *piece; false at the end of the
/// script, also at a character 26 that starts a line. *more is set when the
/// line goes on; `inLine`: the piece continues a line.
bool Questionnaire::NextPiece(std::string* piece, bool* more, bool inLine) {
  *more = false;
  if (!script_) return false;
  bool end = false;
  Status s = script_->ReadPiece(piece, &end, kPiece, more);
  if (!s.ok) {
    exits_.EventPoll();  // a signal that broke off the read ends the run its own way
    terminal_.LocalWrite(std::string(kScriptName) + " cannot be opened: " + s.message, true);
    exits_.ReturnToBoard(kExitFileFailure);
  }
  if (end) {
    script_.reset();
    return false;
  }
  // A character 26 marks the end of the script.
  if (CutAtEndOfScript(piece)) {
    script_.reset();
    *more = false;
    if (piece->empty() && !inLine) return false;
  }
  return true;
}

/// The next script line; false at the end of the script. *more is set when
/// only the line's first piece is in *line and it is a display line, which
/// the caller streams with ShowRest; every other line is read whole.
bool Questionnaire::NextLine(std::string* line, bool* more) {
  exits_.EventPoll();
  if (!NextPiece(line, more, false)) return false;
  const ScriptLineKind kind = ClassifyScriptLine(*line);
  const bool display = ShowsText(kind) || kind == ScriptLineKind::kBlank;
  std::string piece;
  while (*more && !display) {
    exits_.EventPoll();
    NextPiece(&piece, more, true);
    line->append(piece);
  }
  exits_.EventPoll();
  return true;
}

/// Shows the rest of a long display line, or reads past it when `show` is
/// false. Each screen gets the whole line as one stream of bytes, as for a
/// short line.
void Questionnaire::ShowRest(bool show) {
  bool more = true;
  std::string piece;
  while (more) {
    exits_.EventPoll();
    if (!NextPiece(&piece, &more, true)) more = false;
    if (!show) continue;
    terminal_.RemoteWrite(piece, !more);
    terminal_.LocalWrite(piece, !more);
  }
}

std::string QuestionNumber(uint64_t counter) { return std::to_string(counter); }

void Questionnaire::NumberQuestion() {
  questionCounter_ += 1;
  if (facts_.switches.noNumbers) return;
  exits_.EventPoll();
  answers_.HoldPrefix(QuestionNumber(questionCounter_) + std::string(kNumberMark));
}

void Questionnaire::ReadAnswer(ScriptLineKind kind) {
  if (Traits(kind).manyLines)
    ReadEssayAnswer(terminal_, exits_, *this, &answerBuffer_, terminal_.screen());
  else
    ReadAnswerLine(terminal_, exits_, *this, kind, &answerBuffer_, terminal_.screen());
}

void Questionnaire::AskUntilValid(ScriptLineKind kind, const std::string& validList) {
  if (validList.empty()) return;
  for (;;) {
    exits_.EventPoll();
    const std::string& buffer = answerBuffer_;
    const std::string answer = buffer.empty() ? buffer : buffer.substr(0, buffer.size() - 1);
    if (MatchesValidList(answer, validList, facts_.screen.cp437Letters)) return;
    const std::string message = "Invalid Response - Valid responses are: " + validList;
    terminal_.LocalFirst();
    terminal_.LocalWrite(message, true);
    terminal_.RemoteWrite(message, true);
    ReadAnswer(kind);
  }
}

void Questionnaire::PlayScript() {
  Terminal& t = terminal_;
  const std::string& graphics = facts_.dropInfo.graphicsFlag;
  std::string line, text;
  bool more = false;
  // A display line: shown whole, or its first piece and then the rest.
  auto show = [&](bool shown) {
    if (!more) {
      if (shown) t.MirrorLine(text);
      return;
    }
    if (shown) {
      t.RemoteWrite(text, false);
      t.LocalWrite(text, false);
    }
    ShowRest(shown);
  };
  // A continued run passes over what the caller went through before.
  for (uint64_t passed = 0; passed < resume_.scriptLines; ++passed) {
    if (!NextLine(&line, &more)) break;
    if (more) ShowRest(false);
  }
  questionCounter_ = resume_.questions;
  while (NextLine(&line, &more)) {
    const ScriptLineKind kind = ClassifyScriptLine(line);
    if (line.empty()) text.clear();
    else text.assign(line, 1);
    switch (kind) {
      case ScriptLineKind::kBlank:
        t.MirrorLine(" ");
        break;
      case ScriptLineKind::kGraphics:
        show(graphics == "TRUE");
        break;
      case ScriptLineKind::kPlain:
        show(graphics == "FALSE");
        break;
      case ScriptLineKind::kRequired:
      case ScriptLineKind::kOptional:
        NumberQuestion();
        ReadAnswer(kind);
        AskUntilValid(kind, text);
        break;
      case ScriptLineKind::kPause:
        PausePrompt(t, exits_, text);
        break;
      case ScriptLineKind::kEssay:
        NumberQuestion();
        ReadAnswer(kind);
        break;
      case ScriptLineKind::kClear:
        // A screen reader reads on: an empty line stands for the clear screen.
        t.MirrorLine(facts_.screen.plain ? "" : "\f");
        break;
      case ScriptLineKind::kTimeLeft:
        ShowTimeLeft(t, facts_, clock_);
        break;
      case ScriptLineKind::kNote:
        exits_.EventPoll();
        AppendAnswerLine(text + std::string(kNoteEnd));
        break;
      case ScriptLineKind::kDisplay:
        show(true);
        break;
    }
  }
}

}  // namespace zarvo
