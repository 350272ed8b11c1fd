// SPDX-License-Identifier: MIT
#include "questionnaire/answer_editor.h"

#include <algorithm>
#include <string>

#include "codec/cp437.h"
#include "core/exits.h"
#include "terminal/terminal.h"

namespace zarvo {

size_t FindLastSpace(const std::string& buffer, size_t row) {
  for (size_t p = std::min(buffer.size(), row); p >= 1; --p)
    if (buffer[p - 1] == ' ') return p;
  return 0;
}

namespace {

/// Steps 7 and 8 of a line: the essay row end and the wrap, for rows of
/// `row` columns. A plain screen gets nothing: a screen reader or braille
/// line would read the moved tail twice, so only the file's pieces are cut.
void EndEssayRow(Terminal& t, AnswerSink& sink, std::string& buffer, size_t row, bool plain) {
  if (buffer.size() == row && buffer.back() == ' ') {
    sink.AppendAnswer(buffer);
    buffer.clear();
    return;
  }
  if (buffer.size() != row) return;
  const size_t p = FindLastSpace(buffer, row);
  if (plain) {
    if (p <= 1) return;
    const std::string tail = buffer.substr(p);
    buffer.resize(p);
    sink.AppendAnswer(buffer);
    buffer = tail;
    return;
  }
  if (p <= 1) {
    t.RemoteWrite(" ", true);
    t.LocalWrite(" ", true);
    return;
  }
  const size_t n = row - p;
  const std::string tail = buffer.substr(p);
  t.RemoteWrite(std::string(n, '\b'), false);
  t.LocalWrite(std::string(n, '\b'), false);
  buffer.resize(p);
  sink.AppendAnswer(buffer);
  const std::string blankThenTail = std::string(n + 1, ' ') + tail;
  t.RemoteWrite(blankThenTail, false);
  t.LocalWrite(blankThenTail, false);
  buffer = tail;
}

}  // namespace

void ReadAnswerLine(Terminal& t, ExitPaths& exits, AnswerSink& sink, ScriptLineKind kind,
                    std::string* answerBuffer, const CallerScreen& screen) {
  std::string& buffer = *answerBuffer;
  const bool essay = Traits(kind).manyLines;
  for (;;) {
    buffer.clear();
    // A size the caller's terminal told since the last line counts from here.
    t.CatchUpWithTerminal();
    size_t row = EssayRow(screen);
    // A row without a usable space may grow as far past the row as at 80.
    size_t limit = essay ? kEssayLimit - kEssayRow + row : LineLimit(screen);
    exits.EventPoll();  // the timer is still on here: a due minute runs first
    exits.TimerSuspend();
    unsigned char c;
    do {
      c = t.ReadRemoteChar();
      // A size told while the row is still empty counts for this row.
      if (buffer.empty() && screen.autoSize) {
        row = EssayRow(screen);
        limit = essay ? kEssayLimit - kEssayRow + row : LineLimit(screen);
      }
      if (c == 3) exits.ReturnToBoard();
      if ((IsAllowed(c) || (screen.cp437Letters && IsCp437Letter(c))) && buffer.size() < limit) {
        buffer += static_cast<char>(c);
        const std::string echo(1, static_cast<char>(c));
        t.RemoteWrite(echo, false);
        t.LocalWrite(echo, false);
      } else if (c == 8 && !buffer.empty()) {
        t.RemoteWrite("\b", false);
        t.LocalWrite("\b \b", false);
        buffer.pop_back();
      } else if (c != 13) {
        exits.KeyIgnored();
      }
      if (essay) EndEssayRow(t, sink, buffer, row, screen.plain);
      exits.EventPoll();
    } while (c != 13);
    if (Traits(kind).required && buffer.empty()) {
      // A refused empty Enter: nothing shows, the line starts again.
      exits.TimerOn();
      exits.EventPoll();
      continue;
    }
    // The line is written before the timer runs again, so a time-out that
    // falls due while it was typed cannot lose it.
    sink.AppendAnswer(buffer);
    exits.TimerOn();
    exits.EventPoll();
    buffer += '\r';
    t.RemoteWrite("\r", false);
    t.LocalWrite("", true);
    return;
  }
}

void ReadEssayAnswer(Terminal& t, ExitPaths& exits, AnswerSink& sink, std::string* buffer,
                     const CallerScreen& screen) {
  buffer->clear();
  do {
    ReadAnswerLine(t, exits, sink, ScriptLineKind::kEssay, buffer, screen);
  } while (*buffer != "\r");
}

}  // namespace zarvo
