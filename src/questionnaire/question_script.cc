#include "questionnaire/question_script.h"

#include <cstdio>

#include "main/door.h"
#include "questionnaire/answer_editor.h"
#include "questionnaire/answer_layout.h"
#include "questionnaire/response_validator.h"
#include "questionnaire/script_line.h"
#include "timekeeping/time_budget.h"

namespace zarvo {

namespace {

/// The next script line; false at the end of the script.
bool NextLine(Door& door, std::string* line) {
  door.EventPoll();
  if (!door.script) return false;
  std::string why;
  switch (door.script->ReadLine(line, &why)) {
    case LineFile::kLine:
      break;
    case LineFile::kEnd:
      door.script.reset();
      return false;
    case LineFile::kError:
      door.terminal.LocalWrite(std::string(kScriptName) + " cannot be opened: " + why, true);
      door.ReturnToBoard(kExitFileFailure);
  }
  // A character 26 marks the end of the script.
  if (CutAtEndOfScript(line)) {
    door.script.reset();
    if (line->empty()) return false;
  }
  door.EventPoll();
  return true;
}

std::string Digits(float counter) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(counter));
  return text;
}

}  // namespace

void NumberQuestion(Door& door) {
  door.QuestionCounter += 1;
  if (door.HasSwitch("/NONUM")) return;
  door.EventPoll();
  door.answers.HoldPrefix(Digits(door.QuestionCounter) + std::string(kNumberMark));
}

void PlayScript(Door& door) {
  Terminal& t = door.terminal;
  std::string line;
  while (NextLine(door, &line)) {
    if (line.empty()) {
      t.MirrorLine(" ");
      continue;
    }
    door.CurrentLine.type = line[0];
    door.CurrentLine.text.assign(line, 1);
    const std::string& text = door.CurrentLine.text;
    switch (door.CurrentLine.type) {
      case 'G':
        if (door.dropInfo.graphicsFlag == "TRUE") t.MirrorLine(text);
        break;
      case 'N':
        if (door.dropInfo.graphicsFlag == "FALSE") t.MirrorLine(text);
        break;
      case '!':
      case ':':
        NumberQuestion(door);
        ReadAnswerLine(door);
        ResponseValidator(door, text);
        break;
      case ';':
        PausePrompt(door, text);
        break;
      case 'E':
        NumberQuestion(door);
        ReadEssayAnswer(door);
        break;
      case 'C':
        t.MirrorLine("\f");
        break;
      case 'T':
        ShowTimeLeft(door);
        break;
      case '@':
        door.EventPoll();
        AppendAnswerLine(door, text + std::string(kNoteEnd));
        break;
      default:
        t.MirrorLine(text);
        break;
    }
  }
}

}  // namespace zarvo
