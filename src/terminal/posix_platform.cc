#include "terminal/posix_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/cp437.h"
#include "terminal/posix_files.h"
#include "terminal/posix_speed.h"
#include "terminal/terminal.h"

namespace zarvo {

namespace {

constexpr size_t kHoldLimit = 4096;
constexpr int kQuietMs = 1;

volatile sig_atomic_t gSysopKey = 0;
volatile sig_atomic_t gTermination = 0;
// Set while the caller is on the terminal the door runs in: the kernel's
// hang-up of that terminal is then the caller's lost line, not the host's
// order to end.
volatile sig_atomic_t gHangUpIsLostLine = 0;
int gWakePipe[2] = {-1, -1};

void Wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] ssize_t n = write(gWakePipe[1], &byte, 1);
  errno = saved;
}

void OnSysopKey(int) {
  gSysopKey = 1;
  Wake();
}

void OnTermination(int signal, siginfo_t* info, void*) {
  // The failing read that follows ends the door through InputFailure.
  if (!(signal == SIGHUP && gHangUpIsLostLine && info && info->si_code == SI_KERNEL))
    gTermination = signal;
  Wake();
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write comes back with EINTR
  sigaction(signal, &action, nullptr);
}

void Handle(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  sigaction(signal, &action, nullptr);
}

std::string Reason() { return std::strerror(errno); }

/// Days since 1970-01-01 of a civil date.
int CivilDay(int year, int month, int day) {
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Now {
  struct tm local;
  long nanoseconds;
};

Now ReadNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  Now now{};
  localtime_r(&ts.tv_sec, &now.local);
  now.nanoseconds = ts.tv_nsec;
  return now;
}

int DayOf(const struct tm& t) { return CivilDay(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday); }

speed_t SpeedFor(const std::string& text) {
  static const struct {
    const char* text;
    speed_t speed;
  } kSpeeds[] = {
      {"50", B50},         {"75", B75},         {"110", B110},       {"134", B134},
      {"150", B150},       {"200", B200},       {"300", B300},       {"600", B600},
      {"1200", B1200},     {"1800", B1800},     {"2400", B2400},     {"4800", B4800},
      {"9600", B9600},     {"19200", B19200},   {"38400", B38400},   {"57600", B57600},
      {"115200", B115200}, {"230400", B230400}, {"460800", B460800}, {"500000", B500000},
      {"576000", B576000}, {"921600", B921600}, {"1000000", B1000000},
      {"1152000", B1152000}, {"1500000", B1500000}, {"2000000", B2000000},
      {"2500000", B2500000}, {"3000000", B3000000}, {"3500000", B3500000},
      {"4000000", B4000000},
  };
  for (const auto& s : kSpeeds)
    if (text == s.text) return s.speed;
  return B0;
}

/// A speed in whole bits per second that has no constant of its own, or 0
/// when the text is not one.
unsigned OtherSpeed(const std::string& text) {
  if (text.empty() || text.size() > 7 || text[0] == '0') return 0;
  unsigned n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

bool LocaleIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

/// The setting's value, or `fallback` when it is not set.
std::string Setting(const char* name, const char* fallback = "") {
  const char* value = std::getenv(name);
  return value ? value : fallback;
}

/// What ZARVO_COM<n> maps the port to: a device path, "stdio" or "fd:<N>".
std::string PortMapping(int port) {
  const std::string name = "ZARVO_COM" + std::to_string(port);
  if (const char* value = std::getenv(name.c_str())) return value;
  if (port >= 1) return "/dev/ttyS" + std::to_string(port - 1);
  return "";
}

bool ParseFd(const std::string& mapping, int* fd) {
  if (mapping.rfind("fd:", 0) != 0 || mapping.size() == 3 || mapping.size() > 12) return false;
  long n = 0;
  for (size_t i = 3; i < mapping.size(); ++i) {
    if (mapping[i] < '0' || mapping[i] > '9') return false;
    n = n * 10 + (mapping[i] - '0');
  }
  if (n > 1 << 20) return false;
  *fd = static_cast<int>(n);
  return true;
}

/// True for "utf8" in its usual spellings; anything else is code page 437.
bool IsUtf8Name(const std::string& value) {
  return strcasecmp(value.c_str(), "utf8") == 0 || strcasecmp(value.c_str(), "utf-8") == 0;
}

bool SettingOn(const std::string& value, bool fallback) {
  if (value == "1" || strcasecmp(value.c_str(), "on") == 0 ||
      strcasecmp(value.c_str(), "yes") == 0 || strcasecmp(value.c_str(), "true") == 0)
    return true;
  if (value == "0" || strcasecmp(value.c_str(), "off") == 0 ||
      strcasecmp(value.c_str(), "no") == 0 || strcasecmp(value.c_str(), "false") == 0)
    return false;
  return fallback;
}

/// Raises DTR and RTS and clears HUPCL, so the modem lines stay up after the
/// descriptor is closed. Devices without modem lines are left as they are.
void HoldModemLines(int fd) {
  int bits = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &bits);
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    t.c_cflag &= ~HUPCL;
    tcsetattr(fd, TCSANOW, &t);
  }
}

}  // namespace

PosixPlatform::PosixPlatform() {
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = -1;
  std::signal(SIGPIPE, SIG_IGN);
  // The sysop's Ctrl-C does nothing until the door arms it.
  std::signal(SIGINT, SIG_IGN);
  Handle(SIGTERM, OnTermination);
  Handle(SIGHUP, OnTermination);
  startDay_ = DayOf(ReadNow().local);
}

PosixPlatform::~PosixPlatform() { Shutdown(); }

ClockReading PosixPlatform::ReadClock() {
  const Now now = ReadNow();
  const struct tm& t = now.local;
  ClockReading r;
  // Counted on past midnight from the start day, so a deadline after
  // midnight is still reached.
  r.seconds = (DayOf(t) - startDay_) * 86400.0 + t.tm_hour * 3600 + t.tm_min * 60 +
              t.tm_sec + now.nanoseconds / 1e9;
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday,
                t.tm_year + 1900);
  r.date = text;
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  r.time = text;
  return r;
}

int64_t PosixPlatform::MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void PosixPlatform::ArmSysopKey() {
  gSysopKey = 0;
  Handle(SIGINT, OnSysopKey);
}

bool PosixPlatform::TakeSysopKey() {
  if (!gSysopKey) return false;
  gSysopKey = 0;
  return true;
}

int PosixPlatform::TakeTermination() {
  const int signal = gTermination;
  gTermination = 0;
  return signal;
}

void PosixPlatform::SaveTerminal(int fd) {
  for (const auto& s : saved_)
    if (s.fd == fd) return;
  termios t;
  if (tcgetattr(fd, &t) == 0) saved_.push_back({fd, t});
}

void PosixPlatform::RawOutput(int fd) {
  if (!isatty(fd)) return;
  SaveTerminal(fd);
  termios t;
  if (tcgetattr(fd, &t) != 0) return;
  // Bytes go out as they are: CR LF stays CR LF.
  t.c_oflag &= ~OPOST;
  ApplyTerminal(fd, t);
}

bool PosixPlatform::ApplyTerminal(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSANOW, &settings) != 0)
    if (errno != EINTR) return false;
  return true;
}

Status PosixPlatform::OpenConsole(const RemoteSpec& remote) {
  int fd = STDOUT_FILENO;
  std::string name = "standard output";
  if (!remote.localMode && PortMapping(PortNumber(remote.portText)) == "stdio") {
    // The caller is on standard output; the local screen is elsewhere or
    // nowhere.
    name = Setting("ZARVO_CONSOLE");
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
  RawOutput(fd);
  const std::string charset = Setting("ZARVO_CONSOLE_CHARSET");
  if (IsUtf8Name(charset))
    consoleUtf8_ = true;
  else if (charset == "cp437")
    consoleUtf8_ = false;
  else
    consoleUtf8_ = isatty(fd) && LocaleIsUtf8();
  return Status::Ok();
}

Status PosixPlatform::WriteFd(int fd, std::string_view bytes, const char* what) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) {
      if (gTermination) return Status::Ok();  // the door ends at its next poll
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p[2] = {{fd, POLLOUT, 0}, {gWakePipe[0], POLLIN, 0}};
      poll(p, gWakePipe[0] >= 0 ? 2 : 1, -1);
      if (gTermination) return Status::Ok();  // the door ends at its next poll
      continue;
    }
    return Status::Fail(std::string("cannot write to ") + what + ": " + Reason());
  }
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

void PosixPlatform::SetUpKeyboard(bool raw) {
  if (!isatty(STDIN_FILENO)) return;
  SaveTerminal(STDIN_FILENO);
  termios t;
  if (tcgetattr(STDIN_FILENO, &t) != 0) return;
  erase_ = t.c_cc[VERASE];
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | IEXTEN);
  t.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK);
  if (raw) {
    // The caller is on this terminal: Ctrl-C is the character 3, a break is
    // no signal, and all eight bits of every byte pass.
    cfmakeraw(&t);
  } else {
    // Only Ctrl-C keeps its signal; suspend and quit keys would stop the door.
    t.c_cc[VQUIT] = _POSIX_VDISABLE;
    t.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  ApplyTerminal(STDIN_FILENO, t);
}

Status PosixPlatform::OpenSerial(int port, const std::string& path, const std::string& baudText) {
  remoteName_ = "COM" + std::to_string(port) + " (" + path + ")";
  const speed_t speed = SpeedFor(baudText);
  const unsigned other = speed == B0 ? OtherSpeed(baudText) : 0;
  if (speed == B0 && other == 0)
    return Status::Fail("cannot open " + remoteName_ + ": speed \"" + baudText +
                        "\" is not supported");
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Status::Fail("cannot open " + remoteName_ + ": " + Reason());
  termios t;
  if (tcgetattr(fd, &t) != 0) {
    Status s = Status::Fail("cannot open " + remoteName_ + ": " + Reason());
    close(fd);
    return s;
  }
  cfmakeraw(&t);
  t.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS | CLOCAL);
  t.c_cflag |= CS8 | CREAD | HUPCL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const speed_t standard = other ? B38400 : speed;  // replaced below for other speeds
  cfsetospeed(&t, standard);
  cfsetispeed(&t, standard);
  termios back;
  const bool set = ApplyTerminal(fd, t) &&
                   (other ? SetAnySpeed(fd, other)
                          : tcgetattr(fd, &back) == 0 && cfgetospeed(&back) == speed);
  if (!set) {
    Status s = Status::Fail("cannot set " + remoteName_ + " to " + baudText + ",N,8,1");
    close(fd);
    return s;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  kind_ = Kind::kSerial;
  inFd_ = outFd_ = fd;
  holdConsole_ = true;
  return Status::Ok();
}

Status PosixPlatform::OpenRemote(const RemoteSpec& line) {
  remoteUtf8_ = IsUtf8Name(Setting("ZARVO_REMOTE_CHARSET"));
  if (line.localMode) {
    kind_ = Kind::kKeyboard;
    inFd_ = STDIN_FILENO;
    remoteName_ = "the local keyboard";
    SetUpKeyboard(false);
    return Status::Ok();
  }
  const int port = PortNumber(line.portText);
  if (port == 0)
    return Status::Fail("cannot open COM" + line.portText + ": no such port");
  const std::string mapping = PortMapping(port);
  remoteName_ = "COM" + std::to_string(port) + " (" + mapping + ")";
  // Keys typed at the local keyboard do not echo while the caller is on line.
  if (mapping != "stdio") {
    SetUpKeyboard(false);
    sysopKeyboard_ = isatty(STDIN_FILENO);
  }
  if (mapping.empty()) return Status::Fail("cannot open COM" + line.portText + ": no such port");
  struct stat st;
  if (mapping == "stdio") {
    kind_ = Kind::kStdio;
    holdConsole_ = true;
    inFd_ = STDIN_FILENO;
    outFd_ = STDOUT_FILENO;
    SetUpKeyboard(true);
    if (isatty(STDIN_FILENO)) gHangUpIsLostLine = 1;
    RawOutput(STDOUT_FILENO);
    // A host that puts the caller's socket on standard input speaks telnet.
    const bool socket = fstat(STDIN_FILENO, &st) == 0 && S_ISSOCK(st.st_mode);
    telnet_ = SettingOn(Setting("ZARVO_TELNET"), socket);
  } else if (int fd; ParseFd(mapping, &fd)) {
    if (fstat(fd, &st) != 0) return Status::Fail("cannot use " + remoteName_ + ": " + Reason());
    kind_ = Kind::kSocket;
    holdConsole_ = true;
    inFd_ = outFd_ = fd;
    telnet_ = SettingOn(Setting("ZARVO_TELNET"), S_ISSOCK(st.st_mode));
  } else {
    return OpenSerial(port, mapping, line.baudText);
  }
  // The client neither echoes the caller's keys itself nor waits for go-ahead.
  if (telnet_) return WriteFd(outFd_, kTelnetOffer, remoteName_.c_str());
  return Status::Ok();
}

Status PosixPlatform::WriteRemote(std::string_view bytes) {
  if (outFd_ < 0) return Status::Ok();
  // Only an echo's local half may wait past the caller's next key: bytes
  // written since the door last waited go out first, so a message meant for
  // the local screen first still gets there first. A slow line must not
  // keep the local screen behind for long either.
  if (!consoleHeld_.empty() &&
      (localSinceWait_ || MonotonicMs() - heldSinceMs_ >= kQuietMs)) {
    Status s = FlushConsole();
    if (!s.ok) return s;
  }
  std::string converted;
  if (remoteUtf8_) {
    converted = Cp437ToUtf8(bytes);
    bytes = converted;
  }
  if (telnet_) {
    converted = TelnetEscape(bytes);
    bytes = converted;
  }
  return WriteFd(outFd_, bytes, remoteName_.c_str());
}

bool PosixPlatform::WaitForMore(int ms) {
  if (pendingPos_ < pending_.size()) return true;
  pollfd p{inFd_, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  char buffer[256];
  const ssize_t n = read(inFd_, buffer, sizeof buffer);
  if (n <= 0) return false;
  pending_.assign(buffer, static_cast<size_t>(n));
  pendingPos_ = 0;
  return true;
}

int PosixPlatform::Translate(unsigned char byte) {
  if (telnet_) return telnetIn_.Feed(byte);
  if (kind_ != Kind::kKeyboard) return byte;
  if (byte == erase_ || byte == 127) return 8;
  if (byte != 27) return byte;
  // Cursor and function keys send escape sequences; they give no character.
  if (!WaitForMore(30)) return 27;
  const unsigned char next = static_cast<unsigned char>(pending_[pendingPos_]);
  if (next != '[' && next != 'O') return 27;
  ++pendingPos_;
  while (WaitForMore(30)) {
    const unsigned char c = static_cast<unsigned char>(pending_[pendingPos_++]);
    if (next == 'O' || (c >= 0x40 && c <= 0x7E)) break;
  }
  return -1;
}

ReadOutcome PosixPlatform::ReadRemote(int timeoutMs) {
  ReadOutcome out;
  if (inFd_ < 0) {
    out.kind = ReadOutcome::kFailure;
    out.error = "the line is not open";
    return out;
  }
  while (pendingPos_ < pending_.size()) {
    const int c = Translate(static_cast<unsigned char>(pending_[pendingPos_++]));
    if (c >= 0) {
      out.kind = ReadOutcome::kByte;
      out.byte = static_cast<unsigned char>(c);
      return out;
    }
  }
  localSinceWait_ = false;
  pollfd fds[2] = {{inFd_, POLLIN, 0}, {gWakePipe[0], POLLIN, 0}};
  const int nfds = gWakePipe[0] >= 0 ? 2 : 1;
  int ready;
  if (consoleHeld_.empty()) {
    ready = poll(fds, nfds, timeoutMs);
  } else {
    // The held bytes go to the local screen once the caller pauses.
    const int quiet = timeoutMs >= 0 && timeoutMs < kQuietMs ? timeoutMs : kQuietMs;
    ready = poll(fds, nfds, quiet);
    if (ready == 0) {
      Status s = FlushConsole();
      if (!s.ok) {
        out.kind = ReadOutcome::kLocalFailure;
        out.error = s.message;
        return out;
      }
      if (timeoutMs >= 0) return out;  // the door rechecks its due minute
      ready = poll(fds, nfds, timeoutMs);
    }
  }
  if (ready <= 0) return out;  // timeout or a signal: the door polls its events
  if (fds[1].revents) {
    char drain[64];
    while (read(gWakePipe[0], drain, sizeof drain) > 0) {
    }
    return out;
  }
  char buffer[512];
  const ssize_t n = read(inFd_, buffer, sizeof buffer);
  if (n > 0) {
    pending_.assign(buffer, static_cast<size_t>(n));
    pendingPos_ = 0;
    return out;  // the next call takes the bytes, after the door's poll
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return out;
  out.kind = ReadOutcome::kFailure;
  out.error = n == 0 ? "end of file" : Reason();
  return out;
}

void PosixPlatform::CloseRemote(int holdPort) {
  if (kind_ == Kind::kSerial) {
    if (holdPort) HoldModemLines(inFd_);
    close(inFd_);
  } else if (kind_ == Kind::kKeyboard && holdPort) {
    // In local mode the port's modem lines are still held up, as the board
    // expects; a port that is not there is no failure.
    const std::string path = PortMapping(holdPort);
    int fd;
    if (!path.empty() && path != "stdio" && !ParseFd(path, &fd)) {
      fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        if (isatty(fd)) HoldModemLines(fd);
        close(fd);
      }
    }
  }
  holdConsole_ = false;  // what is still held goes out before anything new
  kind_ = Kind::kNone;
  inFd_ = outFd_ = -1;
  pending_.clear();
  pendingPos_ = 0;
}

std::unique_ptr<LineFile> PosixPlatform::OpenForReading(const std::string& name,
                                                        std::string* error) {
  return OpenLineFile(name, error);
}

std::unique_ptr<AppendFile> PosixPlatform::OpenForAppending(const std::string& name,
                                                            std::string* error) {
  return OpenAppendFile(name, error);
}

void PosixPlatform::Shutdown() {
  if (kind_ == Kind::kSerial) close(inFd_);
  kind_ = Kind::kNone;
  inFd_ = outFd_ = -1;
  CloseConsole();
  // Keys the sysop typed while a caller was on line are not left behind.
  if (sysopKeyboard_) tcflush(STDIN_FILENO, TCIFLUSH);
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) ApplyTerminal(it->fd, it->settings);
  saved_.clear();
}

void PosixPlatform::ReportFailure(const std::string& message) {
  // With the caller on standard input and output, standard error is likely
  // the caller's screen too: the report goes to the local screen instead.
  if (!reportPath_.empty()) {
    const int fd = open(reportPath_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      WriteAll(fd, "zarvo: " + message + "\r\n");
      close(fd);
      return;
    }
  }
  WriteAll(STDERR_FILENO, "zarvo: " + message + "\n");
}

}  // namespace zarvo
