// The door's state and frame: start-up order, the event model and every way
// the door ends. The stages are free functions over this one object, so a
// whole run can play inside a unit test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dropfile/drop_file.h"
#include "questionnaire/answer_file.h"
#include "terminal/platform.h"
#include "terminal/terminal.h"

namespace zarvo {

/// Thrown by the door's exit paths and caught only by RunDoor (and tests):
/// unwinding closes the files, then the platform restores the terminals.
struct DoorExit {
  int status = 0;
  std::string report;  // a platform failure report, when not empty
};

/// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;       // platform failure report
inline constexpr int kExitLineLost = 2;      // InputFailure in remote mode
inline constexpr int kExitFileFailure = 3;   // script or answer file failed

struct ScriptLine {
  char type = 0;
  std::string text;
};

class Door {
 public:
  Door(Platform& platform, std::string commandTail);

  /// Runs the door to one of its exit paths; always ends by throwing DoorExit.
  [[noreturn]] void DoorMain();

  bool HasSwitch(std::string_view name) const;
  bool LocalMode() const { return dropInfo.baudText == "0"; }
  RemoteSpec remoteSpec() const {
    return {LocalMode(), dropInfo.portText, dropInfo.baudText};
  }

  /// Acts on pending events: a host's termination signal, the sysop's Ctrl-C,
  /// a due minute check. Does nothing once an exit has begun.
  void EventPoll();

  // The minute timer: off, on, suspended. Its minutes fall due on a 60 s grid
  // from the moment it is first switched on; a minute that falls due while it
  // is suspended waits for it to be switched on again.
  void TimerOn();
  void TimerSuspend();
  void TimerOff();
  /// How long a wait for the caller may block before the next due minute.
  int WaitTimeoutMs();

  [[noreturn]] void ReturnToBoard(int status = kExitOk);
  [[noreturn]] void SysopAbort();
  [[noreturn]] void InputFailure(const std::string& reason);
  /// The platform failure report: ends the door at once.
  [[noreturn]] void Fail(const std::string& message);

  /// Reads the clock: seconds since the start day's midnight, rounded.
  int32_t ClockSeconds();

  Platform& platform;
  Terminal terminal;

  std::string commandTail;  // upper-cased
  std::string AnswerIndent = "    ";
  int32_t startTime = 0;
  DropInfo dropInfo;

  ScriptLine CurrentLine;
  std::string AnswerBuffer;
  float QuestionCounter = 0;
  std::unique_ptr<LineFile> script;
  AnswerFile answers;

 private:
  void GreetCaller();
  void UpdateTimer();
  [[noreturn]] void Terminate(int signal);

  enum class Timer { kOff, kOn, kSuspended };
  Timer timer_ = Timer::kOff;
  int64_t dueMs_ = 0;
  bool minutePending_ = false;
  bool inMinuteCheck_ = false;
  bool exiting_ = false;
};

/// Plays a whole run against the platform and returns the exit status. The
/// arguments are joined by single spaces into the command tail.
int RunDoor(Platform& platform, const std::string& commandTail);

std::string JoinArguments(int argc, char** argv);

}  // namespace zarvo
