// SPDX-License-Identifier: MIT
#include "terminal/screen_probe.h"

#include "codec/cursor_report.h"
#include "codec/telnet.h"
#include "terminal/terminal.h"

namespace zarvo {

namespace {

std::string Size(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::string LearnCallerScreen(Terminal& t, Clock& clock, const RunFacts& facts) {
  if (!facts.screen.autoSize || t.LocalMode()) return "";
  const int waitMs = facts.screen.probeMs;
  if (t.RemoteSpeaksTelnet()) {
    t.SendToTerminal(kTelnetAskWindowSize);
    const TerminalReports told = t.AwaitReports(clock, waitMs, [](const TerminalReports& r) {
      return r.windowSize || r.windowSizeRefused;
    });
    if (told.windowSize && UsableSize(told.width, told.height)) {
      t.TakeScreenSize(told.width, told.height);
      return "telnet window size " + Size(told.width, told.height);
    }
  }
  const DropInfo& drop = facts.dropInfo;
  if (UsableSize(drop.screenWidth, drop.screenHeight) && drop.screenHeight > 0) {
    t.TakeScreenSize(drop.screenWidth, drop.screenHeight);
    return "drop file " + Size(drop.screenWidth, drop.screenHeight);
  }
  const std::string& flag = drop.graphicsFlag;
  if (flag.empty() || flag[0] != 'T') return "80 columns: no window size and no ANSI";
  t.WatchCursorReports();
  t.SendToTerminal(kScreenSizeProbe);
  const TerminalReports told =
      t.AwaitReports(clock, waitMs, [](const TerminalReports& r) { return r.cursor; });
  // The cursor stops in the last row and column.
  if (told.cursor && UsableSize(told.column, told.row)) {
    t.TakeScreenSize(told.column, told.row);
    return "cursor position " + Size(told.column, told.row);
  }
  t.TakeScreenSize(80, 25);
  return told.cursor ? "80x25: the cursor position " + Size(told.column, told.row) + " is no size"
                     : "80x25: no cursor position report";
}

}  // namespace zarvo
