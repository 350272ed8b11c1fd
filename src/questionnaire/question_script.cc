#include "questionnaire/question_script.h"

#include "questionnaire/questionnaire.h"
#include "questionnaire/answer_editor.h"
#include "questionnaire/response_validator.h"
#include "timekeeping/time_budget.h"

namespace zarvo {

namespace {

/// The next script line; false at the end of the script.
bool NextLine(Questionnaire& q, std::string* line) {
  q.exits.EventPoll();
  if (!q.script) return false;
  bool end = false;
  Status s = q.script->ReadLine(line, &end);
  if (!s.ok) {
    q.terminal.LocalWrite(std::string(kScriptName) + " cannot be opened: " + s.message, true);
    q.exits.ReturnToBoard(kExitFileFailure);
  }
  if (end) {
    q.script.reset();
    return false;
  }
  // A character 26 marks the end of the script.
  const size_t eof = line->find('\x1a');
  if (eof != std::string::npos) {
    line->resize(eof);
    q.script.reset();
    if (line->empty()) return false;
  }
  q.exits.EventPoll();
  return true;
}

}  // namespace

std::string QuestionNumber(uint64_t counter) { return std::to_string(counter); }

void NumberQuestion(Questionnaire& q) {
  q.questionCounter += 1;
  if (q.facts.HasSwitch("/NONUM")) return;
  q.exits.EventPoll();
  q.answers.HoldPrefix(QuestionNumber(q.questionCounter) + ". ");
}

void PlayScript(Questionnaire& q) {
  Terminal& t = q.terminal;
  const std::string& graphics = q.facts.dropInfo.graphicsFlag;
  std::string line;
  while (NextLine(q, &line)) {
    if (line.empty()) {
      t.MirrorLine(" ");
      continue;
    }
    q.currentLine.type = line[0];
    q.currentLine.text.assign(line, 1);
    const std::string& text = q.currentLine.text;
    switch (q.currentLine.type) {
      case 'G':
        if (graphics == "TRUE") t.MirrorLine(text);
        break;
      case 'N':
        if (graphics == "FALSE") t.MirrorLine(text);
        break;
      case '!':
      case ':':
        NumberQuestion(q);
        ReadAnswerLine(q);
        ResponseValidator(q, text);
        break;
      case ';':
        PausePrompt(t, q.exits, text);
        break;
      case 'E':
        NumberQuestion(q);
        ReadEssayAnswer(q);
        break;
      case 'C':
        t.MirrorLine("\f");
        break;
      case 'T':
        ShowTimeLeft(t, q.facts, q.platform);
        break;
      case '@':
        q.exits.EventPoll();
        AppendAnswerLine(q, text + " ");
        break;
      default:
        t.MirrorLine(text);
        break;
    }
  }
}

}  // namespace zarvo
