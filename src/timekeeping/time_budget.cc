// SPDX-License-Identifier: MIT
#include "timekeeping/time_budget.h"

#include <cstdlib>

#include "core/clock.h"
#include "core/exits.h"
#include "core/run_facts.h"
#include "terminal/terminal.h"

namespace zarvo {

namespace {
/// One empty line for the caller and two on the local screen, then the
/// warning in each screen's wording.
void Warn(Terminal& t, const char* remote, const char* local) {
  t.RemoteWrite("", true);
  t.LocalWrite("", true);
  t.LocalWrite("", true);
  t.RemoteWrite(remote, true);
  t.LocalWrite(local, true);
}
}  // namespace

void MinuteCheck(Terminal& t, ExitPaths& exits, const RunFacts& facts, Clock& clock) {
  const int64_t now = ClockSeconds(clock);
  const int64_t deadline = facts.dropInfo.deadline;
  if (deadline < now) {
    // The door is ending: a remote line that takes too little has the closing
    // grace for these lines, as for the return message.
    t.SetClosing();
    t.RemoteWrite("", true);
    t.RemoteWrite("You have used up all your logon time", true);
    t.RemoteWrite("This questionaire is being interrupted...", true);
    t.LocalWrite("", true);
    t.LocalWrite("You have used up all your logon time", true);
    t.LocalWrite("This questionaire is being interrupted..", true);
    exits.ReturnToBoard();
  }
  if (now + 120 > deadline)
    Warn(t, "Warning... You have less than 2 minutes logon time",
         "Warning... You have less than 2 minutes logon time");
  if (now + 60 > deadline)
    Warn(t, "Warning... You have LESS than 1 minute logon time",
         "Warning... You have less than 1 minutes logon time");
}

std::string TimeLeftLine(int64_t secondsLeft) {
  const double minutes = RoundHalfEven(static_cast<double>(secondsLeft) / 60.0);
  const long long number = static_cast<long long>(minutes);
  std::string field = number < 0 ? "-" : " ";
  field += std::to_string(std::llabs(number));
  return "Time left for ZARVO execution:" + field + "  minutes";
}

void ShowTimeLeft(Terminal& terminal, const RunFacts& facts, Clock& clock) {
  const int64_t left = static_cast<int64_t>(facts.dropInfo.deadline) - ClockSeconds(clock);
  terminal.MirrorLine(TimeLeftLine(left));
}

}  // namespace zarvo
