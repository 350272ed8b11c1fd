// SPDX-License-Identifier: MIT
// The door's frame: start-up order, the event model and every way the door
// ends. It owns the run's facts, the screens, the questionnaire's state and
// the minute timer; the stages reach it only through ExitPaths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/exits.h"
#include "core/platform.h"
#include "core/run_facts.h"
#include "questionnaire/questionnaire.h"
#include "terminal/terminal.h"

namespace zarvo {

class Door : public ExitPaths {
 public:
  /// A door for the run's facts (ReadRunFacts), which outlive it.
  Door(Platform& platform, const RunFacts& facts);

  /// Runs the door to one of its exit paths; always ends by throwing DoorExit.
  [[noreturn]] void DoorMain();
  /// Opens both screens, as start-up does before the stages run.
  void OpenChannels();

  void EventPoll() override;
  void WaitingToWrite() override;

  // The minute timer: off, on, suspended. Its minutes fall due on a 60 s grid
  // from the moment it is first switched on; a minute that falls due while it
  // is suspended waits for it to be switched on again.
  void TimerOn() override;
  void TimerSuspend() override;
  void TimerOff();
  int WaitTimeoutMs() override;
  /// The idle limit: a wait for a key that lasts idleLimitMs ends the run.
  /// Each wait starts the limit afresh, unless the key before it was one
  /// the door ignored: then the limit runs on from the last key it acted
  /// on (or the moment it began to wait). Pauses count as answer lines do.
  /// Before the wait, the lines written are made durable.
  void WaitingForKey(bool waiting) override;
  void KeyIgnored() override { idleRunsOn_ = true; }

  [[noreturn]] void ReturnToBoard(int status = kExitOk) override;
  [[noreturn]] void SysopAbort();
  /// "Inactivity time-out" on both screens, then the return to the board.
  [[noreturn]] void IdleTimeOut();
  [[noreturn]] void InputFailure(const std::string& reason) override;
  [[noreturn]] void Fail(const std::string& message) override;

  const RunFacts& facts() const { return facts_; }
  /// The block's header, for the completion hook.
  const Questionnaire& questionnaire() const { return questionnaire_; }
  /// Writes what the answer file still holds back and closes it.
  Status CloseAnswerFile() { return questionnaire_.CloseAnswerFile(); }
  /// Plays one stage alone on the door's screens and questionnaire, as a
  /// step of DoorMain would (the tests and fuzz targets play stages so).
  template <typename Stage>
  void PlayStage(Stage&& stage) {
    stage(terminal_, questionnaire_);
  }
  /// Why the run ended early, or "" when it reached the end of the script
  /// (the spellings of RunEnd::reason).
  const std::string& endReason() const { return endReason_; }
  /// Why the remote line was lost, when it was.
  const std::string& lostRemote() const { return lostRemote_; }

 private:
  // DoorMain's steps, in their order there.
  void ArmEvents();
  void OpenLocalConsole();
  void AnnounceCaller();
  void OpenRemoteLine();
  void CheckCaller();
  void LearnScreen();
  void ShowBanner();
  void ShowCtrlCNotice();
  /// With ZARVO_RESUME: offers to take up the caller's unfinished run.
  void OfferResume();
  void OpenQuestionnaire();
  void PlayScript();
  void CloseAndRecord();
  /// With ZARVO_RESULTS=after or /RESULTS: the results, a screenful at a
  /// time, once the run is recorded.
  void ShowResults();

  void UpdateTimer(int64_t now);
  /// The reading `kept` holds, taken by the step just before with nothing
  /// written since, or a new one; `kept` is used up.
  int64_t ReadingFrom(int64_t* kept);
  /// Makes the answer file's written lines durable, if any are not yet;
  /// `showFirst`: what was written to the screens goes out before.
  void SettleAnswers(bool showFirst);
  /// Where every way out starts.
  void BeginExit();
  [[noreturn]] void Terminate(int signal);
  /// Remembers the first way out the run took.
  void Ending(const char* reason) {
    if (!ended_) endReason_ = reason;
    ended_ = true;
  }

  Platform& platform_;
  const RunFacts& facts_;
  Terminal terminal_;
  Questionnaire questionnaire_;

  enum class Timer { kOff, kOn, kSuspended };
  Timer timer_ = Timer::kOff;
  int64_t dueMs_ = 0;
  int64_t writeCheckDueMs_ = 0;  // the next minute a write wait looks at the logon time
  bool minutePending_ = false;
  bool inMinuteCheck_ = false;
  bool exiting_ = false;
  int64_t idleLimitMs_ = 0;  // 0: no limit
  int64_t idleDueMs_ = -1;   // while waiting for a key
  int64_t idleLastDueMs_ = -1;  // the due time of the last wait
  bool idleRunsOn_ = false;     // the last key was ignored
  // Readings handed on within a key wait, with nothing written in between:
  // from its start to its poll, from the poll to its time-out; -1: none.
  int64_t keyWaitMs_ = -1;
  int64_t pollMs_ = -1;
  bool ended_ = false;
  std::string endReason_;
  std::string lostRemote_;  // why the remote line was lost, or ""
};

/// Reads the run's facts, plays the whole run against the platform and
/// returns the exit status. The arguments are joined by single spaces into
/// the command tail.
int RunDoor(Platform& platform, const std::string& commandTail);

/// The command tail: the arguments joined by single spaces, leaving out
/// those `isPath` says name a file or directory (put in *paths instead).
std::string JoinArguments(int argc, char** argv, bool (*isPath)(const char*) = nullptr,
                          std::vector<std::string>* paths = nullptr);

}  // namespace zarvo
