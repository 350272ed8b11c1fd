#include "posix/posix_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/files.h"
#include "posix/signals.h"
#include "terminal/cp437.h"
#include "terminal/terminal.h"

namespace zarvo {

namespace {

constexpr size_t kHoldLimit = 4096;
constexpr int kQuietMs = 1;

std::string Reason() { return std::strerror(errno); }

}  // namespace

PosixPlatform::PosixPlatform(SettingLookup lookup)
    : lookup_(std::move(lookup)), settings_(ReadSettings(lookup_)) {
  InstallSignalHandlers();
}

PosixPlatform::~PosixPlatform() { Shutdown(); }

void PosixPlatform::ArmSysopKey() { ArmSysopSignal(); }
bool PosixPlatform::TakeSysopKey() { return TakeSysopSignal(); }
int PosixPlatform::TakeTermination() { return TakeTerminationSignal(); }

Status PosixPlatform::OpenConsole(const RemoteSpec& remote) {
  int fd = STDOUT_FILENO;
  std::string name = "standard output";
  LineMapping mapping;
  const bool callerOnStdout = !remote.localMode && remote.lineFd < 0 &&
                              PortMapping(lookup_, PortNumber(remote.portText), &mapping).ok &&
                              mapping.kind == LineMapping::Kind::kStdio;
  if (callerOnStdout) {
    // The local screen is elsewhere or nowhere.
    name = settings_.console;
    if (name.empty()) return Status::Ok();
    fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
              0666);
    if (fd < 0) return Status::Fail("cannot open the local screen " + name + ": " + Reason());
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    consoleOwned_ = true;
    reportPath_ = name;
  }
  struct stat st;
  if (fstat(fd, &st) != 0)
    return Status::Fail("cannot open the local screen (" + name + "): " + Reason());
  consoleFd_ = fd;
  RawOutput(saved_, fd);
  consoleUtf8_ = settings_.consoleUtf8.value_or(isatty(fd) && LocaleIsUtf8());
  return Status::Ok();
}

Status PosixPlatform::WriteConsole(std::string_view bytes) {
  if (consoleFd_ < 0) return Status::Ok();
  std::string converted;
  if (consoleUtf8_) {
    converted = Cp437ToUtf8(bytes);
    bytes = converted;
  }
  if (!holdConsole_) {
    Status s = FlushConsole();
    return s.ok ? WriteFd(consoleFd_, bytes, "the local screen") : s;
  }
  if (consoleHeld_.empty()) heldSinceMs_ = MonotonicMs();
  consoleHeld_.append(bytes);
  localSinceWait_ = true;
  if (consoleHeld_.size() >= kHoldLimit) return FlushConsole();
  return Status::Ok();
}

Status PosixPlatform::FlushConsole() {
  if (consoleHeld_.empty() || consoleFd_ < 0) return Status::Ok();
  std::string bytes;
  bytes.swap(consoleHeld_);
  return WriteFd(consoleFd_, bytes, "the local screen");
}

Status PosixPlatform::CloseConsole() {
  Status s = FlushConsole();
  consoleHeld_.clear();
  holdConsole_ = false;
  if (consoleOwned_ && consoleFd_ >= 0) close(consoleFd_);
  consoleOwned_ = false;
  consoleFd_ = -1;
  return s;
}

Status PosixPlatform::OpenSerial(const std::string& path, const std::string& baudText) {
  Status s = CheckSerialSpeed(baudText, remoteName_);
  if (!s.ok) return s;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Status::Fail("cannot open " + remoteName_ + ": " + Reason());
  s = ConfigureSerial(fd, baudText, remoteName_);
  if (!s.ok) {
    close(fd);
    return s;
  }
  kind_ = Kind::kSerial;
  inFd_ = outFd_ = fd;
  holdConsole_ = true;
  AttachLine();
  return Status::Ok();
}

Status PosixPlatform::OpenDescriptor(int fd, bool telnetByDefault) {
  struct stat st;
  if (fstat(fd, &st) != 0) return Status::Fail("cannot use " + remoteName_ + ": " + Reason());
  kind_ = Kind::kSocket;
  holdConsole_ = true;
  inFd_ = outFd_ = fd;
  telnet_ = settings_.telnet.value_or(telnetByDefault || S_ISSOCK(st.st_mode));
  return Status::Ok();
}

Status PosixPlatform::OpenRemote(const RemoteSpec& line) {
  remoteUtf8_ = settings_.remoteUtf8;
  if (line.localMode) {
    kind_ = Kind::kKeyboard;
    inFd_ = STDIN_FILENO;
    remoteName_ = "the local keyboard";
    erase_ = SetUpKeyboard(saved_, false);
    return Status::Ok();
  }
  Status s;
  if (line.lineFd >= 0) {
    remoteName_ = "the caller's line (descriptor " + std::to_string(line.lineFd) + ")";
    SetUpKeyboard(saved_, false);
    sysopKeyboard_ = isatty(STDIN_FILENO);
    s = OpenDescriptor(line.lineFd, line.lineIsTelnet);
  } else {
    const int port = PortNumber(line.portText);
    if (port == 0) return Status::Fail("cannot open COM" + line.portText + ": no such port");
    LineMapping mapping;
    s = PortMapping(lookup_, port, &mapping);
    if (!s.ok) return s;
    remoteName_ = "COM" + std::to_string(port) + " (" + mapping.text + ")";
    // Keys typed at the local keyboard do not echo while the caller is on line.
    if (mapping.kind != LineMapping::Kind::kStdio) {
      SetUpKeyboard(saved_, false);
      sysopKeyboard_ = isatty(STDIN_FILENO);
    }
    switch (mapping.kind) {
      case LineMapping::Kind::kStdio: {
        kind_ = Kind::kStdio;
        holdConsole_ = true;
        inFd_ = STDIN_FILENO;
        outFd_ = STDOUT_FILENO;
        SetUpKeyboard(saved_, true);
        if (isatty(STDIN_FILENO)) SetHangUpIsLostLine(true);
        RawOutput(saved_, STDOUT_FILENO);
        // A host that puts the caller's socket on standard input speaks telnet.
        struct stat st;
        const bool socket = fstat(STDIN_FILENO, &st) == 0 && S_ISSOCK(st.st_mode);
        telnet_ = settings_.telnet.value_or(socket);
        break;
      }
      case LineMapping::Kind::kFd:
        s = OpenDescriptor(mapping.fd, false);
        break;
      case LineMapping::Kind::kTcp:
        return Status::Fail("cannot open " + remoteName_ + ": not supported");
      case LineMapping::Kind::kDevice:
        return OpenSerial(mapping.path, line.baudText);
    }
  }
  if (!s.ok) return s;
  AttachLine();
  // The client neither echoes the caller's keys itself nor waits for go-ahead.
  if (telnet_) return WriteFd(outFd_, kTelnetOffer, remoteName_);
  return Status::Ok();
}

void PosixPlatform::AttachLine() {
  if (kind_ == Kind::kSocket || kind_ == Kind::kStdio) SetKeepAlive(outFd_);
  const bool utf8 = remoteUtf8_, telnet = telnet_;
  auto encode = [utf8, telnet](std::string_view bytes) {
    std::string out(bytes);
    if (utf8) out = Cp437ToUtf8(out);
    if (telnet) out = TelnetEscape(out);
    return out;
  };
  writer_.Attach(outFd_, remoteName_, encode, settings_.lineTimeoutSeconds * 1000);
}

Status PosixPlatform::WriteRemote(std::string_view bytes, size_t* sent, int stallMs) {
  *sent = bytes.size();
  if (outFd_ < 0) return Status::Ok();
  *sent = 0;
  // Only an echo's local half may wait past the caller's next key: bytes
  // written since the door last waited go out first, so a message meant for
  // the local screen first still gets there first. A slow line must not
  // keep the local screen behind for long either.
  if (!consoleHeld_.empty() && (localSinceWait_ || MonotonicMs() - heldSinceMs_ >= kQuietMs)) {
    Status s = FlushConsole();
    if (!s.ok) return s;
  }
  return writer_.Write(bytes, sent, stallMs);
}

bool PosixPlatform::WaitForMore(int ms) {
  if (!pending_.empty()) return true;
  pollfd p{inFd_, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  char buffer[256];
  const ssize_t n = read(inFd_, buffer, sizeof buffer);
  if (n <= 0) return false;
  pending_.Assign(buffer, static_cast<size_t>(n));
  return true;
}

int PosixPlatform::Translate(unsigned char byte) {
  if (telnet_) return telnetIn_.Feed(byte);
  if (kind_ != Kind::kKeyboard) return byte;
  if (byte == erase_ || byte == 127) return 8;
  if (byte != 27) return byte;
  // Cursor and function keys send escape sequences; they give no character.
  if (!WaitForMore(30)) return 27;
  const unsigned char next = pending_.Peek();
  if (next != '[' && next != 'O') return 27;
  pending_.Take();
  while (WaitForMore(30)) {
    const unsigned char c = pending_.Take();
    if (next == 'O' || (c >= 0x40 && c <= 0x7E)) break;
  }
  return -1;
}

Status PosixPlatform::ReadRemote(int timeoutMs, int* byte) {
  *byte = -1;
  if (inFd_ < 0) return Status::LineLost("the line is not open");
  while (!pending_.empty()) {
    const int c = Translate(pending_.Take());
    if (c >= 0) {
      *byte = c;
      return Status::Ok();
    }
  }
  localSinceWait_ = false;
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
  const int nfds = WakeFd() >= 0 ? 2 : 1;
  int ready;
  if (consoleHeld_.empty()) {
    ready = poll(fds, nfds, timeoutMs);
  } else {
    // The held bytes go to the local screen once the caller pauses.
    const int quiet = timeoutMs >= 0 && timeoutMs < kQuietMs ? timeoutMs : kQuietMs;
    ready = poll(fds, nfds, quiet);
    if (ready == 0) {
      Status s = FlushConsole();
      if (!s.ok) return s;
      if (timeoutMs >= 0) return Status::Ok();  // the door rechecks its due minute
      ready = poll(fds, nfds, timeoutMs);
    }
  }
  if (ready <= 0) return Status::Ok();  // timeout or a signal: the door polls its events
  if (fds[1].revents) {
    DrainWake();
    return Status::Ok();
  }
  char buffer[512];
  const ssize_t n = read(inFd_, buffer, sizeof buffer);
  if (n > 0) {
    pending_.Assign(buffer, static_cast<size_t>(n));
    return Status::Ok();  // the next call takes the bytes, after the door's poll
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Status::Ok();
  return Status::LineLost(n == 0 ? "end of file" : Reason());
}

void PosixPlatform::CloseRemote(int holdPort) {
  writer_.Detach();
  if (kind_ == Kind::kSerial) {
    if (holdPort) HoldModemLines(inFd_);
    close(inFd_);
  } else if (kind_ == Kind::kKeyboard && holdPort) {
    // In local mode the port's modem lines are still held up, as the board
    // expects; a port that is not there is no failure.
    LineMapping mapping;
    if (PortMapping(lookup_, holdPort, &mapping).ok && mapping.kind == LineMapping::Kind::kDevice) {
      const int fd = open(mapping.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        if (isatty(fd)) HoldModemLines(fd);
        close(fd);
      }
    }
  }
  holdConsole_ = false;  // what is still held goes out before anything new
  kind_ = Kind::kNone;
  inFd_ = outFd_ = -1;
  pending_.Clear();
}

Status PosixPlatform::OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) {
  return OpenLineFile(name, file);
}

Status PosixPlatform::OpenForAppending(const std::string& name,
                                       std::unique_ptr<AppendFile>* file) {
  return OpenAppendFile(name, file);
}

void PosixPlatform::Shutdown() {
  writer_.Detach();
  if (kind_ == Kind::kSerial) close(inFd_);
  kind_ = Kind::kNone;
  inFd_ = outFd_ = -1;
  CloseConsole();
  // Keys the sysop typed while a caller was on line are not left behind.
  if (sysopKeyboard_) tcflush(STDIN_FILENO, TCIFLUSH);
  saved_.RestoreAll();
}

void PosixPlatform::ReportFailure(const std::string& message) {
  // With the caller on standard input and output, standard error is likely
  // the caller's screen too: the report goes to the local screen instead.
  if (!reportPath_.empty()) {
    const int fd =
        open(reportPath_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      WriteAll(fd, "zarvo: " + message + "\r\n");
      close(fd);
      return;
    }
  }
  WriteAll(STDERR_FILENO, "zarvo: " + message + "\n");
}

}  // namespace zarvo
