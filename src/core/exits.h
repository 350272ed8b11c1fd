// SPDX-License-Identifier: MIT
// The door's ways out and its event poll, as the stages see them. The frame
// implements them; a stage that ends the door calls one and never returns.
#pragma once

#include <string>

namespace zarvo {

/// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;      // platform failure report
inline constexpr int kExitRemoteLost = 2;   // InputFailure in remote mode
inline constexpr int kExitFileFailure = 3;  // script or answer file failed

/// Thrown by the exit paths and caught only where a run is played (and in
/// tests): unwinding closes the files, then the platform restores the
/// terminals.
struct DoorExit {
  int status = kExitOk;
  std::string report;  // a platform failure report, when not empty
};

class ExitPaths {
 public:
  virtual ~ExitPaths() = default;

  /// Acts on pending events: a host's termination signal, the sysop's
  /// Ctrl-C, a due minute check. Does nothing once an exit has begun.
  virtual void EventPoll() = 0;
  /// The event poll while the remote line takes too little of what the
  /// door writes: the logon time is looked at too, even while a line is
  /// typed.
  virtual void WaitingToWrite() { EventPoll(); }

  // The minute timer as the answer editor holds it while a line is typed.
  virtual void TimerOn() = 0;
  virtual void TimerSuspend() = 0;
  /// How long a wait for the caller may block before the next due minute
  /// or the end of the idle limit (negative: without limit).
  virtual int WaitTimeoutMs() = 0;
  /// The terminal starts (true) or ends (false) a wait for a caller's key;
  /// the idle limit runs only while it waits. What the door wrote to the
  /// screens and its files is out and durable before it waits.
  virtual void WaitingForKey(bool waiting) = 0;
  /// The key just read was one the door did nothing with: it does not
  /// count as the caller's activity for the idle limit.
  virtual void KeyIgnored() = 0;

  /// The return message on both screens, the channels closed, the end.
  [[noreturn]] virtual void ReturnToBoard(int status = kExitOk) = 0;
  /// The remote line failed while the door waited for a character.
  [[noreturn]] virtual void InputFailure(const std::string& reason) = 0;
  /// The platform failure report: ends the door at once.
  [[noreturn]] virtual void Fail(const std::string& message) = 0;
};

}  // namespace zarvo
