// SPDX-License-Identifier: MIT
#include "main/door.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>

#include "answers/continued_run.h"
#include "answers/tally.h"
#include "banner/welcome_banner.h"
#include "core/clock.h"
#include "format/answer_layout.h"
#include "main/results_screen.h"
#include "main/run_start.h"
#include "questionnaire/pause_prompt.h"
#include "questionnaire/question_script.h"
#include "register/participation_register.h"
#include "terminal/screen_probe.h"
#include "timekeeping/time_budget.h"

namespace zarvo {

namespace {
constexpr int64_t kMinuteMs = 60000;
constexpr int kResumeSeconds = 5;  // the longest the look for an unfinished run may take
}  // namespace

std::string JoinArguments(int argc, char** argv, bool (*isPath)(const char*),
                          std::vector<std::string>* paths) {
  std::string tail;
  bool first = true;
  for (int i = 1; i < argc; ++i) {
    if (isPath && isPath(argv[i])) {
      if (paths) paths->push_back(argv[i]);
      continue;
    }
    if (!first) tail += ' ';
    tail += argv[i];
    first = false;
  }
  return tail;
}

Door::Door(Platform& platform, const RunFacts& facts)
    : platform_(platform),
      facts_(facts),
      terminal_(platform, *this, facts_),
      questionnaire_(terminal_, *this, facts_, platform, platform) {}

void Door::OpenChannels() {
  terminal_.OpenLocalConsole();
  terminal_.OpenRemoteLine();
}

void Door::DoorMain() {
  // The run, step by step; the door acts on its events before the first
  // step and after every one.
  using Step = void (Door::*)();
  static constexpr Step kSteps[] = {
      &Door::ArmEvents,      &Door::TimerOn,         &Door::OpenLocalConsole,
      &Door::AnnounceCaller, &Door::OpenRemoteLine,  &Door::CheckCaller,
      &Door::LearnScreen,    &Door::ShowBanner,      &Door::ShowCtrlCNotice,
      &Door::OfferResume,    &Door::OpenQuestionnaire, &Door::PlayScript,
      &Door::CloseAndRecord, &Door::ShowResults,
  };
  EventPoll();
  for (Step step : kSteps) {
    (this->*step)();
    EventPoll();
  }
  TimerOff();
  Ending("");
  Door::ReturnToBoard();
}

void Door::ArmEvents() {
  // The local screen written into the answer file or the register would
  // mix into the caller's records.
  for (const std::string& file : {facts_.answerPath, std::string(kRegisterName)})
    if (Status c = platform_.CheckSpectatorIsNot(file); !c.ok) Fail(c.message);
  idleLimitMs_ = int64_t{1000} * std::max(0, platform_.IdleLimitSeconds());
  platform_.ArmSysopKey();
}

void Door::OpenLocalConsole() { terminal_.OpenLocalConsole(); }

void Door::AnnounceCaller() {
  terminal_.LocalWrite(facts_.dropInfo.userName + " is answering a Zarvo Questionaire", true);
}

void Door::OpenRemoteLine() { terminal_.OpenRemoteLine(); }

void Door::CheckCaller() { CheckParticipation(terminal_, *this, facts_, platform_, platform_); }

void Door::LearnScreen() {
  const std::string from = LearnCallerScreen(terminal_, platform_, facts_);
  if (!from.empty()) platform_.Notice("the caller's terminal: " + from);
}

void Door::ShowBanner() { WelcomeBanner(terminal_, facts_); }

void Door::ShowCtrlCNotice() {
  if (!facts_.LocalMode()) {
    terminal_.RemoteWrite(" ", true);
    terminal_.RemoteWrite("Pressing ^C (Control C at the same time) terminates ZARVO...", true);
  }
  // The greeting need not wait for the script and the answer file to open.
  terminal_.Push();
}

void Door::OfferResume() {
  if (!facts_.features.resume) return;
  const ClockReading now = platform_.ReadClock();
  answers::ResumeQuery query{kScriptName, facts_.answerPath, facts_.dropInfo.userName,
                             now.date, now.time, facts_.features.resumeDays};
  // Read as the results are, in a process the door does not wait on for
  // long: a stalled file must not hold the caller at the start.
  std::string text;
  const Status read = platform_.RunBounded(
      [&](std::string* out) {
        std::optional<answers::ResumePoint> p;
        if (Status s = answers::FindResumePoint(query, &p); !s.ok) return s;
        out->clear();  // nothing to offer
        if (p)
          *out = p->date + '\t' + p->time + '\t' + std::to_string(p->scriptLines) + '\t' +
                 std::to_string(p->questions);
        return Status::Ok();
      },
      kResumeSeconds, &text);
  EventPoll();
  if (!read.ok) {
    terminal_.LocalWrite("No unfinished run can be offered: " + read.message, true);
    return;
  }
  answers::ResumePoint point;
  {
    // Date, time, script lines, questions: the door's own text.
    const size_t a = text.find('\t'), b = text.find('\t', a + 1), c = text.find('\t', b + 1);
    if (text.empty() || c == std::string::npos) return;
    point.date = text.substr(0, a);
    point.time = text.substr(a + 1, b - a - 1);
    point.scriptLines = std::stoull(text.substr(b + 1, c - b - 1));
    point.questions = std::stoull(text.substr(c + 1));
  }
  EventPoll();
  const std::string ask = "You left this questionnaire unfinished on " + point.date + " at " +
                          point.time + ". Continue where you left off? (Y/N) ";
  terminal_.RemoteWrite(ask, false);
  terminal_.LocalWrite(ask, false);
  unsigned char c;
  for (;;) {
    c = terminal_.ReadRemoteChar();
    if (c == 'Y' || c == 'y' || c == 'N' || c == 'n' || c == 3) break;
    KeyIgnored();
  }
  if (c == 3) {
    terminal_.LocalWrite(" ", true);
    Door::ReturnToBoard();
  }
  const bool yes = c == 'Y' || c == 'y';
  terminal_.MirrorLine(yes ? "Y" : "N");
  if (yes)
    questionnaire_.ResumeAfter({ContinuationLine(point.date, point.time), point.scriptLines,
                                point.questions});
}

void Door::OpenQuestionnaire() { questionnaire_.OpenFiles(); }

void Door::PlayScript() { questionnaire_.PlayScript(); }

void Door::CloseAndRecord() {
  SettleAnswers(true);  // the last line's echo does not wait for the disk either
  questionnaire_.CloseFiles();  // the register polls for events first itself
  RecordParticipation(*this, facts_, platform_, platform_);
}

void Door::ShowResults() {
  if (!facts_.ShowsResults()) return;
  // The run is complete and recorded: a Ctrl-C or the time running out
  // while the caller reads the results does not make it one that ended early.
  Ending("");
  std::vector<std::string> files = facts_.features.resultsFrom;
  if (files.empty()) files.push_back(facts_.answerPath);
  // The caller sees what was written so far while the files are read.
  terminal_.Flush();
  std::string text;
  Results results;
  const Status read = platform_.RunBounded(
      [&](std::string* out) {
        return answers::ResultsText(kScriptName, answers::ExpandAnswerFiles(files), out);
      },
      facts_.features.resultsSeconds, &text);
  EventPoll();
  if (!read.ok || !ParseResults(text, &results)) {
    terminal_.LocalWrite(
        "The results cannot be read: " + (read.ok ? "an unreadable result" : read.message), true);
    terminal_.MirrorLine("Results are not available right now.");
    return;
  }
  // The screen as the settings give it or as the caller's terminal told.
  const CallerScreen& screen = terminal_.screen();
  const bool blocks = facts_.dropInfo.graphicsFlag == "TRUE" && !screen.plain;
  const std::vector<std::string> lines = ResultLines(results, screen.Columns(), blocks);
  // A screenful leaves a line for the pause prompt.
  const size_t rows = static_cast<size_t>(std::max(screen.height ? screen.height : 24, 5));
  size_t shown = 0;
  for (const std::string& line : lines) {
    terminal_.MirrorLine(line);
    EventPoll();
    if (++shown == rows - 1) {
      PausePrompt(terminal_, *this, "");
      shown = 0;
    }
  }
  if (shown > 0) PausePrompt(terminal_, *this, "");
}

int64_t Door::ReadingFrom(int64_t* kept) {
  const int64_t reading = *kept;
  *kept = -1;
  return reading >= 0 ? reading : platform_.MonotonicMs();
}

void Door::EventPoll() {
  if (exiting_) return;
  if (int signal = platform_.TakeTermination()) Terminate(signal);
  if (platform_.TakeSysopKey()) SysopAbort();
  // One reading serves the whole poll; no clock at all when nothing is timed.
  const bool timed = idleDueMs_ >= 0 || timer_ == Timer::kOn;
  const int64_t now = timed ? ReadingFrom(&keyWaitMs_) : -1;
  keyWaitMs_ = pollMs_ = -1;
  if (idleDueMs_ >= 0 && now >= idleDueMs_) IdleTimeOut();
  if (timed) UpdateTimer(now);
  if (minutePending_ && timer_ == Timer::kOn && !inMinuteCheck_) {
    minutePending_ = false;
    inMinuteCheck_ = true;
    MinuteCheck(terminal_, *this, facts_, platform_);
    inMinuteCheck_ = false;
    return;  // time passed in what it wrote: the reading is not handed on
  }
  // For the key wait's time-out, which follows at once.
  pollMs_ = now;
}

void Door::WaitingToWrite() {
  EventPoll();
  // While a line is typed the minute timer is held; a line that holds the
  // door that long still ends it once the logon time is gone, on the
  // minute's grid, with the clock read once a minute at most.
  if (exiting_ || inMinuteCheck_ || timer_ != Timer::kSuspended) return;
  // The poll's reading, still handed on to the wait's time-out.
  const int64_t now = pollMs_ >= 0 ? pollMs_ : platform_.MonotonicMs();
  if (now < dueMs_ || now < writeCheckDueMs_) return;
  writeCheckDueMs_ = dueMs_ + kMinuteMs * ((now - dueMs_) / kMinuteMs + 1);
  if (ClockSeconds(platform_) <= facts_.dropInfo.deadline) return;
  inMinuteCheck_ = true;
  MinuteCheck(terminal_, *this, facts_, platform_);  // the time-out: it does not come back
  inMinuteCheck_ = false;
}

void Door::UpdateTimer(int64_t now) {
  // A minute that falls due while the timer is suspended is found when it
  // is switched on again, on the same grid: no clock reading per key.
  if (timer_ != Timer::kOn) return;
  if (now < dueMs_) return;
  minutePending_ = true;
  dueMs_ += kMinuteMs * ((now - dueMs_) / kMinuteMs + 1);
}

void Door::TimerOn() {
  if (timer_ == Timer::kOff) dueMs_ = platform_.MonotonicMs() + kMinuteMs;
  timer_ = Timer::kOn;
}

void Door::TimerSuspend() {
  if (timer_ == Timer::kOn) UpdateTimer(platform_.MonotonicMs());
  if (timer_ == Timer::kOn) timer_ = Timer::kSuspended;
}

void Door::TimerOff() {
  timer_ = Timer::kOff;
  minutePending_ = false;
}

int Door::WaitTimeoutMs() {
  if (exiting_ || (timer_ != Timer::kOn && idleDueMs_ < 0)) return -1;
  const int64_t now = ReadingFrom(&pollMs_);
  int64_t left = -1;
  if (timer_ == Timer::kOn) left = minutePending_ ? 0 : std::clamp<int64_t>(dueMs_ - now, 0, kMinuteMs);
  if (idleDueMs_ >= 0) {
    const int64_t idle = std::clamp<int64_t>(idleDueMs_ - now, 0, INT32_MAX);
    left = left < 0 ? idle : std::min(left, idle);
  }
  return static_cast<int>(left);
}

void Door::WaitingForKey(bool waiting) {
  if (!waiting) {
    idleLastDueMs_ = idleDueMs_;
    idleDueMs_ = -1;
    return;
  }
  SettleAnswers(true);
  const bool runsOn = idleRunsOn_ && idleLastDueMs_ >= 0;
  idleRunsOn_ = false;
  if (idleLimitMs_ <= 0) return;
  if (runsOn) {
    idleDueMs_ = idleLastDueMs_;
    return;
  }
  // Read after the answers are settled; the wait's poll comes next and
  // takes this reading.
  keyWaitMs_ = platform_.MonotonicMs();
  idleDueMs_ = keyWaitMs_ + idleLimitMs_;
}

void Door::SettleAnswers(bool showFirst) {
  if (!questionnaire_.AnswersUnsettled()) return;
  // The caller's echo of Enter and the next prompt go out before the sync:
  // the caller does not wait for the disk.
  if (showFirst) terminal_.Flush();
  questionnaire_.SettleAnswers();
}

void Door::BeginExit() {
  exiting_ = true;
  // No way out leaves a line unsynced or its lock held; a line that cannot
  // be kept ends the run as a failed write does.
  SettleAnswers(false);
}

void Door::IdleTimeOut() {
  BeginExit();
  idleDueMs_ = -1;
  Ending("idle");
  terminal_.SetClosing();
  terminal_.MirrorLine("Inactivity time-out");
  Door::ReturnToBoard();
}

void Door::SysopAbort() {
  // Marked before the file is settled, so the run is never offered again.
  if (facts_.features.resume && !exiting_) questionnaire_.NoteSysopStop();
  BeginExit();
  Ending("sysop");
  terminal_.SetClosing();
  const std::string line = "Processing has been aborted by SYSOP";
  terminal_.RemoteWrite(line, true);
  terminal_.LocalWrite(line, true);
  Door::ReturnToBoard();
}

void Door::ReturnToBoard(int status) {
  BeginExit();
  // The stages' own ways out: the minute check's time-out, a file that
  // failed, the caller's Ctrl-C (a refusal writes no block).
  Ending(inMinuteCheck_ ? "time-out" : status != kExitOk ? "failure" : "caller-ctrl-c");
  terminal_.SetClosing();
  const std::string line = "Please Wait - Zarvo is returning to the Bulletin Board";
  terminal_.LocalFirst();
  terminal_.LocalWrite(" ", true);
  terminal_.LocalWrite(line, true);
  terminal_.RemoteWrite(" ", true);
  terminal_.RemoteWrite(line, true);
  terminal_.CloseRemoteLine();
  terminal_.CloseLocalConsole();
  throw DoorExit{status, {}};
}

void Door::InputFailure(const std::string& reason) {
  BeginExit();
  Ending("lost-line");
  if (facts_.LocalMode()) Fail("cannot read the local keyboard: " + reason);
  lostRemote_ = reason;
  // The caller's half-typed answer is not run into the report.
  terminal_.LocalNewRow();
  terminal_.LocalWrite("An error has occurred while waiting for input", true);
  terminal_.LocalWrite("Probably cause is carrier has been lost", true);
  terminal_.LocalWrite("Returning to Spitfire...", true);
  throw DoorExit{kExitRemoteLost, {}};
}

void Door::Fail(const std::string& message) {
  BeginExit();
  Ending("failure");
  throw DoorExit{kExitFailure, message};
}

void Door::Terminate(int signal) {
  BeginExit();
  Ending("terminated");
  throw DoorExit{128 + signal, {}};
}

int RunDoor(Platform& platform, const std::string& commandTail) {
  DoorExit result;
  std::optional<RunEnd> end;
  std::string lostRemote;  // why the remote line was lost, for the log
  {
    RunFacts facts;
    std::optional<Door> door;
    try {
      facts = ReadRunFacts(platform, commandTail);
      door.emplace(platform, facts);
      door->DoorMain();
    } catch (const DoorExit& exit) {
      result = exit;
    } catch (const std::bad_alloc&) {
      // Unwinding still closes the files and restores the terminals.
      result = {kExitFailure, "out of memory"};
    } catch (const std::exception& e) {
      result = {kExitFailure, e.what()};
    }
    // A number held back for an unfinished entry goes out now; losing it
    // must not pass for a clean end.
    Status s = door ? door->CloseAnswerFile() : Status::Ok();
    if (!s.ok && result.status == kExitOk) {
      result.status = kExitFileFailure;
      result.report = facts.answerPath + " cannot be written: " + s.message;
    }
    if (door && !door->questionnaire().headerDate().empty()) {
      const Questionnaire& q = door->questionnaire();
      end = RunEnd{door->endReason(), facts.dropInfo.userName, q.headerDate(), q.headerTime(),
                   kScriptName, facts.answerPath, result.status, facts.node};
      // A block that could not be closed whole did not end as it should.
      if (end->reason.empty() && result.status != kExitOk) end->reason = "failure";
    }
    if (door && result.status == kExitRemoteLost) lostRemote = door->lostRemote();
  }  // the door's other files close here
  platform.Shutdown();
  if (!result.report.empty()) platform.ReportFailure(result.report);
  // The local screen has shown it; the log keeps it.
  if (!lostRemote.empty()) platform.Notice("the caller's line was lost: " + lostRemote);
  if (end) platform.RunEnded(*end);
  return result.status;
}

}  // namespace zarvo
