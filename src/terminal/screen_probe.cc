// SPDX-License-Identifier: MIT
#include "terminal/screen_probe.h"

#include "codec/cursor_report.h"
#include "codec/telnet.h"
#include "terminal/terminal.h"

namespace zarvo {

namespace {

/// ZERO WIDTH SPACE: nothing on a UTF-8 terminal, three characters on one
/// that shows single bytes.
constexpr std::string_view kZeroWidth = "\xe2\x80\x8b";

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

bool Ansi(const RunFacts& facts) {
  const std::string& flag = facts.dropInfo.graphicsFlag;
  return !flag.empty() && flag[0] == 'T';
}

/// Where the cursor is, or false when the terminal does not say in time.
bool CursorAt(Terminal& t, Clock& clock, int waitMs, std::string_view ask, int* row, int* column) {
  t.SendToTerminal(ask);
  const TerminalReports told =
      t.AwaitReports(clock, waitMs, [](const TerminalReports& r) { return r.cursor; });
  *row = told.row;
  *column = told.column;
  return told.cursor;
}

std::string LearnSize(Terminal& t, Clock& clock, const RunFacts& facts) {
  const int waitMs = facts.screen.probeMs;
  if (t.RemoteSpeaksTelnet()) {
    t.SendToTerminal(kTelnetAskWindowSize);
    const TerminalReports told = t.AwaitReports(clock, waitMs, [](const TerminalReports& r) {
      return r.windowSize || r.windowSizeRefused;
    });
    if (told.windowSize && UsableSize(told.width, told.height)) {
      t.TakeScreenSize(told.width, told.height);
      return Size(told.width, told.height) + " from the telnet window size";
    }
  }
  const DropInfo& drop = facts.dropInfo;
  if (UsableSize(drop.screenWidth, drop.screenHeight) && drop.screenHeight > 0) {
    t.TakeScreenSize(drop.screenWidth, drop.screenHeight);
    return Size(drop.screenWidth, drop.screenHeight) + " from the drop file";
  }
  if (!Ansi(facts)) return "80 columns (no window size, no ANSI)";
  // Plain mode moves no cursor, not even to put it back.
  if (facts.screen.plain) return "80 columns (no window size; plain mode moves no cursor)";
  int row = 0, column = 0;
  // The cursor stops in the last row and column.
  if (CursorAt(t, clock, waitMs, kScreenSizeProbe, &row, &column) && UsableSize(column, row)) {
    t.TakeScreenSize(column, row);
    return Size(column, row) + " from the cursor position";
  }
  t.TakeScreenSize(80, 25);
  return "80x25 (no usable cursor position)";
}

std::string LearnCodePage(Terminal& t, Clock& clock, const RunFacts& facts) {
  const int fromDropFile = facts.dropInfo.charsetUtf8;
  if (fromDropFile >= 0) {
    t.SetRemoteUtf8(fromDropFile == 1);
    return std::string(fromDropFile ? "UTF-8" : "CP437") + " from the drop file";
  }
  if (!Ansi(facts)) return "CP437 (no ANSI)";
  if (facts.screen.plain) return "CP437 (plain mode moves no cursor)";
  t.WatchCursorReports();
  const int waitMs = facts.screen.probeMs;
  int row = 0, column = 0, rowAfter = 0, columnAfter = 0;
  if (!CursorAt(t, clock, waitMs, kCursorPositionRequest, &row, &column))
    return "CP437 (no cursor position)";
  std::string ask(kZeroWidth);
  ask += kCursorPositionRequest;
  if (!CursorAt(t, clock, waitMs, ask, &rowAfter, &columnAfter))
    return "CP437 (no cursor position)";
  if (rowAfter == row && columnAfter == column) {
    t.SetRemoteUtf8(true);
    return "UTF-8 (a zero-width character moved nothing)";
  }
  // What the three bytes drew is blanked, and the cursor goes back.
  const std::string back = "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  t.SendToTerminal(back + "   " + back);
  t.SetRemoteUtf8(false);
  return "CP437 (a zero-width character moved the cursor)";
}

}  // namespace

std::string LearnCallerScreen(Terminal& t, Clock& clock, const RunFacts& facts) {
  if (t.LocalMode()) return "";
  std::string from;
  if (facts.screen.autoSize) {
    t.WatchCursorReports();
    from = "size " + LearnSize(t, clock, facts);
  }
  if (facts.screen.charsetAuto)
    from += (from.empty() ? "" : "; ") + std::string("code page ") + LearnCodePage(t, clock, facts);
  return from;
}

}  // namespace zarvo
