#include "main/door.h"

#include <algorithm>

#include "banner/welcome_banner.h"
#include "questionnaire/answer_layout.h"
#include "questionnaire/question_script.h"
#include "register/participation_register.h"
#include "timekeeping/time_budget.h"

namespace zarvo {

namespace {
constexpr int64_t kMinuteMs = 60000;

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}
}  // namespace

std::string JoinArguments(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

Door::Door(Platform& p, std::string tail)
    : platform(p), terminal(*this, p), commandTail(UpperCase(std::move(tail))) {}

bool Door::HasSwitch(std::string_view name) const {
  return commandTail.find(UpperCase(std::string(name))) != std::string::npos;
}

int32_t Door::ClockSeconds() {
  return static_cast<int32_t>(RoundHalfEven(platform.ReadClock().seconds));
}

void Door::DoorMain() {
  EventPoll();
  AnswerIndent = HasSwitch("/NOINDENT") ? "" : std::string(kAnswerIndent);
  EventPoll();
  startTime = ClockSeconds();
  EventPoll();
  std::string error;
  if (!ReadDropFile(platform, startTime, &dropInfo, &error)) Fail(error);
  EventPoll();
  platform.ArmSysopKey();
  EventPoll();
  TimerOn();
  EventPoll();
  terminal.OpenLocalConsole();
  EventPoll();
  GreetCaller();
  EventPoll();
  OpenQuestionnaireFiles(*this);
  EventPoll();
  PlayScript(*this);
  EventPoll();
  RecordParticipation(*this);
  EventPoll();
  TimerOff();
  ReturnToBoard();
}

void Door::GreetCaller() {
  terminal.LocalWrite(dropInfo.userName + " is answering a Zarvo Questionaire", true);
  EventPoll();
  terminal.OpenRemoteLine();
  EventPoll();
  CheckParticipation(*this);
  EventPoll();
  WelcomeBanner(*this);
  EventPoll();
  if (!LocalMode()) {
    terminal.RemoteWrite(" ", true);
    terminal.RemoteWrite("Pressing ^C (Control C at the same time) terminates ZARVO...", true);
  }
}

void Door::EventPoll() {
  if (exiting_) return;
  if (int signal = platform.TakeTermination()) Terminate(signal);
  if (platform.TakeSysopKey()) SysopAbort();
  UpdateTimer();
  if (minutePending_ && timer_ == Timer::kOn && !inMinuteCheck_) {
    minutePending_ = false;
    inMinuteCheck_ = true;
    MinuteCheck(*this);
    inMinuteCheck_ = false;
  }
}

void Door::UpdateTimer() {
  if (timer_ == Timer::kOff) return;
  const int64_t now = platform.MonotonicMs();
  if (now < dueMs_) return;
  minutePending_ = true;
  dueMs_ += kMinuteMs * ((now - dueMs_) / kMinuteMs + 1);
}

void Door::TimerOn() {
  if (timer_ == Timer::kOff) dueMs_ = platform.MonotonicMs() + kMinuteMs;
  timer_ = Timer::kOn;
}

void Door::TimerSuspend() {
  UpdateTimer();
  if (timer_ == Timer::kOn) timer_ = Timer::kSuspended;
}

void Door::TimerOff() {
  timer_ = Timer::kOff;
  minutePending_ = false;
}

int Door::WaitTimeoutMs() {
  if (timer_ != Timer::kOn || exiting_) return -1;
  if (minutePending_) return 0;
  const int64_t left = dueMs_ - platform.MonotonicMs();
  return static_cast<int>(std::clamp<int64_t>(left, 0, kMinuteMs));
}

void Door::SysopAbort() {
  exiting_ = true;
  const std::string line = "Processing has been aborted by SYSOP";
  terminal.RemoteWrite(line, true);
  terminal.LocalWrite(line, true);
  ReturnToBoard();
}

void Door::ReturnToBoard(int status) {
  exiting_ = true;
  const std::string line = "Please Wait - Zarvo is returning to the Bulletin Board";
  terminal.LocalWrite(" ", true);
  terminal.LocalWrite(line, true);
  terminal.RemoteWrite(" ", true);
  terminal.RemoteWrite(line, true);
  terminal.CloseRemoteLine();
  terminal.CloseLocalConsole();
  throw DoorExit{status, {}};
}

void Door::InputFailure(const std::string& reason) {
  exiting_ = true;
  if (LocalMode()) Fail("cannot read the local keyboard: " + reason);
  terminal.LocalWrite("An error has occurred while waiting for input", true);
  terminal.LocalWrite("Probably cause is carrier has been lost", true);
  terminal.LocalWrite("Returning to Spitfire...", true);
  throw DoorExit{kExitLineLost, {}};
}

void Door::Fail(const std::string& message) {
  exiting_ = true;
  throw DoorExit{kExitFailure, message};
}

void Door::Terminate(int signal) {
  exiting_ = true;
  throw DoorExit{128 + signal, {}};
}

int RunDoor(Platform& platform, const std::string& commandTail) {
  DoorExit result;
  {
    Door door(platform, commandTail);
    try {
      door.DoorMain();
    } catch (const DoorExit& exit) {
      result = exit;
    }
    // A number held back for an unfinished entry goes out now; losing it
    // must not pass for a clean end.
    Status s = door.answers.Close();
    if (!s.ok && result.status == kExitOk) {
      result.status = kExitFileFailure;
      result.report = std::string(kAnswerFileName) + " cannot be written: " + s.message;
    }
  }  // the door's other files close here
  platform.Shutdown();
  if (!result.report.empty()) platform.ReportFailure(result.report);
  return result.status;
}

}  // namespace zarvo
