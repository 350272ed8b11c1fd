// SPDX-License-Identifier: MIT
// The door's platform on Linux: termios serial lines, the terminal the door
// runs in as local screen and keyboard, sockets, signals as events, the
// wall clock. Each concern lives in a file of its own (the remote line,
// its input, the output gatherer, the local screen, the report router);
// this class ties them to the platform's roles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/platform.h"
#include "posix/clock.h"
#include "posix/completion_hook.h"
#include "posix/files.h"
#include "posix/input.h"
#include "posix/local_screen.h"
#include "posix/output_gatherer.h"
#include "posix/remote_line.h"
#include "posix/settings.h"
#include "posix/terminal_settings.h"

namespace zarvo {

class PosixPlatform : public Platform {
 public:
  explicit PosixPlatform(SettingLookup lookup = EnvironmentLookup());
  ~PosixPlatform() override;

  // Files
  Status OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) override;
  Status OpenForAppending(const std::string& name, std::unique_ptr<AppendFile>* file) override;

  // Clock
  ClockReading ReadClock() override { return clock_.Read(); }
  int64_t MonotonicMs() override { return WallClock::MonotonicMs(); }

  // Screens
  Status OpenLocal(const CallerDescription& caller) override;
  Status LocalWrite(std::string_view bytes) override { return screen_.Write(bytes); }
  Status CloseLocal() override { return screen_.Close(saved_); }
  void LocalClosing() override { screen_.Closing(); }
  Status FlushOutput(int stallMs, bool* done) override { return output_.Flush(stallMs, done); }
  Status OpenRemote(const CallerDescription& caller) override;
  Status RemoteWrite(std::string_view bytes, size_t* sent, int stallMs) override {
    return output_.Write(bytes, sent, stallMs);
  }
  /// The door's wait for the caller's next key.
  Status ReadRemote(int timeoutMs, int* byte) override;
  bool RemoteOutputWaiting() const override { return output_.pending(); }
  void CloseRemote(int holdPort) override { CloseRemoteLine(holdPort); }

  // DropFileSource
  std::string DropFilePath() override;
  std::string HostSetting(const char* name) override;
  DescriptorKind InheritedDescriptor(int fd) override;
  int64_t UnixSeconds() override;
  void Notice(const std::string& text) override;
  void Warn(const std::string& text) override;
  void RemoteKnown(const CallerDescription& caller) override;

  // HostEvents
  void ArmSysopKey() override;
  bool TakeSysopKey() override;
  int TakeTermination() override;
  int IdleLimitSeconds() override { return settings_.idleSeconds; }
  Status CheckSpectatorIsNot(const std::string& name) override;
  int64_t MaxAnswerBytes() override { return settings_.maxAnswerBytes; }
  CallerScreen CallerScreenSettings() override { return settings_.screen; }
  bool RemoteSpeaksTelnet() override { return remote_.telnet(); }
  Status SendToTerminal(std::string_view bytes) override;
  Status SetRemoteUtf8(bool utf8) override;
  /// Everything gathered for both screens goes out.
  Status FlushAll();
  void WatchCursorReports() override { input_.WatchReports(); }
  TerminalReports TakeTerminalReports() override { return input_.TakeReports(); }

  // Lifecycle
  void Shutdown() override;
  void ReportFailure(const std::string& message) override;
  /// Starts the sysop's completion hook, when one is set.
  void RunEnded(const RunEnd& end) override;
  /// In a child process of its own, ended when the time is up.
  Status RunBounded(const std::function<Status(std::string* out)>& work, int seconds,
                    std::string* out) override;

  /// Warnings said once the drop file has told where the caller is (so
  /// that none reaches the caller's screen), or before the run's report.
  void WarnOnceRemoteKnown(std::vector<std::string> warnings);

  /// The first setting that is present and wrong; ok when there is none.
  const Status& SettingsFailure() const { return settings_.failure; }
  /// Makes the JSON of a caller's block for the hook.
  using BlockEncoder = zarvo::BlockEncoder;
  void SetBlockEncoder(BlockEncoder encoder) { encoder_ = std::move(encoder); }

 private:
  /// The one teardown of the remote line, whichever way the run ends:
  /// what is gathered goes out within the closing grace, the wait and the
  /// unread keys are dropped, the remote line closes (holding DTR and RTS
  /// up when `holdPort` is not 0).
  void CloseRemoteLine(int holdPort);
  /// True when the caller is (or may be) on standard input and output, so
  /// standard error is no place for a report.
  bool CallerOnStandardStreams() const;
  void SayHeldWarnings();

  SettingLookup lookup_;
  Settings settings_;
  AppendFiles appends_;  // before every file it opens
  BlockEncoder encoder_;
  WallClock clock_;
  SavedTerminals saved_;
  LocalScreen screen_;
  RemoteLine remote_{lookup_, settings_, saved_};
  Input input_;
  OutputGatherer output_{remote_.writer(), screen_};
  bool callerOnStdio_ = false;     // the drop file puts the caller on standard input and output
  std::vector<std::string> held_;  // warnings waiting for the remote line to be known
};

}  // namespace zarvo
