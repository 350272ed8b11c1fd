// SPDX-License-Identifier: MIT
// A simulated platform: the caller's keys and the passing of time come from
// a script the test writes; every write lands in one ordered transcript.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/platform.h"

namespace zarvo::test {

inline constexpr const char* kRemote = "remote";
inline constexpr const char* kLocal = "local";

struct Write {
  std::string channel;  // kRemote, kLocal or a file name
  std::string bytes;
  bool operator==(const Write&) const = default;
};

class SimPlatform : public Platform {
 public:
  SimPlatform();

  // What happens on the caller's side, in order, each time the door waits.
  SimPlatform& Type(const std::string& bytes);
  /// The caller sits idle for this long.
  SimPlatform& Idle(double seconds);
  SimPlatform& SysopKey();
  SimPlatform& HangUp();
  SimPlatform& Signal(int number);

  /// Events that arrive at once (from an onWrite hook, say).
  void PressSysopKeyNow() {
    if (sysopArmed) sysopPending_ = true;
  }
  void SignalNow(int number) { termination_ = number; }

  /// Called before every write is recorded; may inject events.
  std::function<void(const Write&)> onWrite;

  // Set-up.
  double clock = 36000.4;  // seconds since midnight of the start day
  int year = 2026, month = 5, day = 17;
  std::map<std::string, std::string> files;
  std::map<std::string, std::string> openErrors;  // file name -> reason
  /// The k-th append (counted from 1) to the named file fails.
  std::map<std::string, int> failAppend;
  std::string remoteOpenError;
  std::string dropFilePath;  // ZARVO_DROPFILE
  std::map<std::string, std::string> hostSettings;  // the environment the host passes
  CallerScreen callerScreen;  // ZARVO_SCREEN, ZARVO_PLAIN, ZARVO_LETTERS as read
  /// Seconds since 1970 at clock 0 (the start day's midnight, UTC).
  int64_t unixMidnight = 1779000000 - 1779000000 % 86400;
  std::map<int, DescriptorKind> descriptors = {{0, DescriptorKind::kTerminal}};
  /// The remote line takes at most this many bytes per write (0: all).
  size_t remotePiece = 0;
  /// The k-th write to the remote line (counted from 1) finds it gone.
  int remoteLostAtWrite = 0;
  int idleLimitSeconds = 0;  // the idle limit; off unless a test sets it
  int64_t maxAnswerBytes = int64_t{1} << 20;  // ZARVO_MAX_ANSWER_BYTES
  bool quietSysopBeforeArming = true;

  // What the door did.
  int clockReadings = 0;  // calls of MonotonicMs
  std::vector<Write> transcript;
  bool sysopArmed = false;
  bool remoteOpened = false;
  bool remoteClosed = false;
  int heldPort = -1;  // the port whose modem lines were held at close
  bool shutDown = false;
  std::string report;
  int waits = 0;  // ReadRemote calls that blocked
  int remoteWrites = 0;  // RemoteWrite calls
  CallerDescription remoteRequest;
  std::vector<std::string> notices;

  /// The bytes of one channel, in order.
  std::string Bytes(const std::string& channel) const;
  std::string Remote() const { return Bytes(kRemote); }
  std::string Local() const { return Bytes(kLocal); }

  // Platform.
  ClockReading ReadClock() override;
  int64_t MonotonicMs() override;
  void ArmSysopKey() override { sysopArmed = true; }
  bool TakeSysopKey() override;
  int TakeTermination() override;
  Status OpenLocal(const CallerDescription& caller) override;
  Status LocalWrite(std::string_view bytes) override;
  Status CloseLocal() override { return Status::Ok(); }
  Status OpenRemote(const CallerDescription& caller) override;
  Status RemoteWrite(std::string_view bytes, size_t* sent, int stallMs) override;
  int IdleLimitSeconds() override { return idleLimitSeconds; }
  int64_t MaxAnswerBytes() override { return maxAnswerBytes; }
  CallerScreen CallerScreenSettings() override { return callerScreen; }
  Status ReadRemote(int timeoutMs, int* byte) override;
  void CloseRemote(int holdPort) override;
  std::string DropFilePath() override { return dropFilePath; }
  std::string HostSetting(const char* name) override {
    auto it = hostSettings.find(name);
    return it == hostSettings.end() ? "" : it->second;
  }
  int64_t UnixSeconds() override { return unixMidnight + static_cast<int64_t>(clock); }
  void Notice(const std::string& text) override { notices.push_back(text); }
  DescriptorKind InheritedDescriptor(int fd) override {
    auto it = descriptors.find(fd);
    return it == descriptors.end() ? DescriptorKind::kClosed : it->second;
  }
  Status OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) override;
  Status OpenForAppending(const std::string& name, std::unique_ptr<AppendFile>* file) override;
  void Shutdown() override { shutDown = true; }
  void ReportFailure(const std::string& message) override { report = message; }

 private:
  struct Step {
    enum Kind { kByte, kIdle, kSysop, kHangUp, kSignal } kind;
    unsigned char byte = 0;
    double seconds = 0;
    int signal = 0;
  };
  void Record(const std::string& channel, std::string_view bytes);
  friend class SimAppendFile;

  std::deque<Step> steps_;
  bool sysopPending_ = false;
  int termination_ = 0;
  std::map<std::string, int> appends_;
};

/// A drop file of 16 lines with the given values.
std::string DropFile(const std::string& userName, const std::string& baud,
                     const std::string& port, const std::string& minutes,
                     const std::string& graphics);

/// Lines joined with CR LF after each.
std::string CrLf(const std::vector<std::string>& lines);

}  // namespace zarvo::test
