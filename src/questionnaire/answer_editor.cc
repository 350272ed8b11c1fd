#include "questionnaire/answer_editor.h"

#include <string>

#include "main/door.h"

namespace zarvo {

bool IsAllowed(unsigned char c) {
  return c != 0 && AllowedCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}

size_t FindLastSpace(const Door& door) {
  const std::string& buffer = door.AnswerBuffer;
  for (size_t p = std::min(buffer.size(), kEssayRow); p >= 1; --p)
    if (buffer[p - 1] == ' ') return p;
  return 0;
}

namespace {

/// Steps 7 and 8 of a line: the essay row end and the wrap.
void EndEssayRow(Door& door) {
  std::string& buffer = door.AnswerBuffer;
  Terminal& t = door.terminal;
  if (buffer.size() == kEssayRow && buffer.back() == ' ') {
    AppendAnswerLine(door, door.AnswerIndent + buffer);
    buffer.clear();
    return;
  }
  if (buffer.size() != kEssayRow) return;
  const size_t p = FindLastSpace(door);
  if (p <= 1) {
    t.RemoteWrite(" ", true);
    t.LocalWrite(" ", true);
    return;
  }
  const size_t n = kEssayRow - p;
  const std::string tail = buffer.substr(p);
  t.RemoteWrite(std::string(n, '\b'), false);
  t.LocalWrite(std::string(n, '\b'), false);
  buffer.resize(p);
  AppendAnswerLine(door, door.AnswerIndent + buffer);
  const std::string blankThenTail = std::string(n + 1, ' ') + tail;
  t.RemoteWrite(blankThenTail, false);
  t.LocalWrite(blankThenTail, false);
  buffer = tail;
}

}  // namespace

void ReadAnswerLine(Door& door) {
  std::string& buffer = door.AnswerBuffer;
  Terminal& t = door.terminal;
  const bool essay = door.CurrentLine.type == 'E';
  for (;;) {
    buffer.clear();
    door.EventPoll();  // the timer is still on here: a due minute runs first
    door.TimerSuspend();
    unsigned char c;
    do {
      c = t.ReadRemoteChar();
      if (c == 3) door.ReturnToBoard();
      if (IsAllowed(c)) {
        if (essay ? buffer.size() < kEssayLimit : buffer.size() < kLineLimit) {
          buffer += static_cast<char>(c);
          const std::string echo(1, static_cast<char>(c));
          t.RemoteWrite(echo, false);
          t.LocalWrite(echo, false);
        }
      } else if (c == 8 && !buffer.empty()) {
        t.RemoteWrite("\b", false);
        t.LocalWrite("\b \b", false);
        buffer.pop_back();
      }
      if (essay) EndEssayRow(door);
      door.EventPoll();
    } while (c != 13);
    if (door.CurrentLine.type == '!' && buffer.empty()) {
      // A refused empty Enter: nothing shows, the line starts again.
      door.TimerOn();
      door.EventPoll();
      continue;
    }
    // The line is written before the timer runs again, so a time-out that
    // falls due while it was typed cannot lose it.
    AppendAnswerLine(door, door.AnswerIndent + buffer);
    door.TimerOn();
    door.EventPoll();
    buffer += '\r';
    t.RemoteWrite("\r", false);
    t.LocalWrite("", true);
    return;
  }
}

void ReadEssayAnswer(Door& door) {
  door.AnswerBuffer.clear();
  do {
    ReadAnswerLine(door);
  } while (door.AnswerBuffer != "\r");
}

}  // namespace zarvo
