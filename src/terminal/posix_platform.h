// The door's platform on Linux: termios serial lines, the terminal the door
// runs in as local screen and keyboard, signals as events, the wall clock.
#pragma once

#include <termios.h>

#include <string>
#include <vector>

#include "terminal/platform.h"
#include "terminal/telnet.h"

namespace zarvo {

class PosixPlatform : public Platform {
 public:
  PosixPlatform();
  ~PosixPlatform() override;

  ClockReading ReadClock() override;
  int64_t MonotonicMs() override;

  void ArmSysopKey() override;
  bool TakeSysopKey() override;
  int TakeTermination() override;

  Status OpenConsole(const RemoteSpec& remote) override;
  Status WriteConsole(std::string_view bytes) override;
  Status CloseConsole() override;

  Status OpenRemote(const RemoteSpec& line) override;
  Status WriteRemote(std::string_view bytes) override;
  ReadOutcome ReadRemote(int timeoutMs) override;
  void CloseRemote(int holdPort) override;

  std::unique_ptr<LineFile> OpenForReading(const std::string& name,
                                           std::string* error) override;
  std::unique_ptr<AppendFile> OpenForAppending(const std::string& name,
                                               std::string* error) override;

  void Shutdown() override;
  void ReportFailure(const std::string& message) override;

 private:
  enum class Kind { kNone, kKeyboard, kSerial, kStdio, kSocket };

  /// Terminal settings to put back at the end.
  struct SavedTerminal {
    int fd;
    termios settings;
  };
  void SaveTerminal(int fd);
  bool ApplyTerminal(int fd, const termios& settings);
  /// Output post-processing off on a terminal, its settings kept for the end.
  void RawOutput(int fd);

  Status OpenSerial(int port, const std::string& path, const std::string& baudText);
  void SetUpKeyboard(bool raw);
  /// One byte of the caller's input turned into what the door reads, or -1
  /// when it makes no character (telnet commands, cursor-key sequences).
  int Translate(unsigned char byte);
  bool WaitForMore(int ms);
  Status WriteFd(int fd, std::string_view bytes, const char* what);
  Status FlushConsole();

  int startDay_ = 0;  // civil day number of the start date
  std::vector<SavedTerminal> saved_;

  int consoleFd_ = -1;
  bool consoleOwned_ = false;
  bool consoleUtf8_ = false;
  std::string reportPath_;  // where failure reports go instead of stderr
  // While a caller is on a line, the local screen's bytes are held back
  // briefly, so that mirroring an echo never delays the caller's next one.
  bool holdConsole_ = false;
  std::string consoleHeld_;
  int64_t heldSinceMs_ = 0;
  bool localSinceWait_ = false;
  bool sysopKeyboard_ = false;  // standard input is the sysop's, unread  // bytes held since the last wait for the caller

  Kind kind_ = Kind::kNone;
  int inFd_ = -1;
  int outFd_ = -1;
  std::string remoteName_;  // for failure reports: "COM1 (/dev/ttyS0)"
  bool remoteUtf8_ = false;
  bool telnet_ = false;
  TelnetFilter telnetIn_;
  std::string pending_;  // bytes read but not yet returned
  size_t pendingPos_ = 0;
  unsigned char erase_ = 127;
};

}  // namespace zarvo
