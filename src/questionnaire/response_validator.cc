#include "questionnaire/response_validator.h"

#include "main/door.h"
#include "questionnaire/answer_editor.h"

namespace zarvo {

namespace {
std::string Padded(std::string_view text) {
  std::string padded = " ";
  padded.append(text);
  padded += ' ';
  for (char& c : padded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return padded;
}
}  // namespace

bool MatchesValidList(const std::string& answer, const std::string& validList) {
  std::string_view trimmed = answer;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  return Padded(validList).find(Padded(trimmed)) != std::string::npos;
}

void ResponseValidator(Door& door, const std::string& validList) {
  if (validList.empty()) return;
  for (;;) {
    door.EventPoll();
    const std::string& buffer = door.AnswerBuffer;
    const std::string answer = buffer.empty() ? buffer : buffer.substr(0, buffer.size() - 1);
    if (MatchesValidList(answer, validList)) return;
    const std::string message = "Invalid Response - Valid responses are: " + validList;
    door.terminal.LocalWrite(message, true);
    door.terminal.RemoteWrite(message, true);
    ReadAnswerLine(door);
  }
}

void PausePrompt(Door& door, const std::string& prompt) {
  const std::string shown = prompt.empty() ? "Press ENTER to continue " : prompt;
  door.terminal.RemoteWrite(shown, false);
  door.terminal.LocalWrite(shown, false);
  unsigned char c;
  do {
    c = door.terminal.ReadRemoteChar();
  } while (c != 13 && c != 3);
  door.terminal.LocalWrite(" ", true);
  if (c == 3) door.ReturnToBoard();
}

}  // namespace zarvo
