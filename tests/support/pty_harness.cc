// SPDX-License-Identifier: MIT
#include "pty_harness.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zarvo::test {

namespace {

/// Connects two TCP sockets over the loopback interface: ends[0] the
/// caller's, ends[1] the door's; false when that cannot be done.
bool LoopbackPair(int ends[2]) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  auto* a = reinterpret_cast<sockaddr*>(&address);
  bool ok = bind(listener, a, sizeof address) == 0 && listen(listener, 1) == 0 &&
            getsockname(listener, a, &length) == 0;
  ends[0] = ok ? socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  ok = ends[0] >= 0 && connect(ends[0], a, sizeof address) == 0;
  ends[1] = ok ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  if (ends[1] >= 0) return true;
  if (ends[0] >= 0) close(ends[0]);
  return false;
}
}  // namespace

std::vector<std::string> FakeClock(const std::string& clock) {
  return {"env", std::string("LD_PRELOAD=") + ZARVO_LIBFAKETIME, "FAKETIME=" + clock};
}

void ClearStaleFakeClock() {
  // Digits by hand: nothing that allocates or locks between fork and exec.
  char digits[24];
  int n = 0;
  for (long pid = getpid(); pid > 0 && n < 23; pid /= 10)
    digits[n++] = static_cast<char>('0' + pid % 10);
  for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    char path[64];
    size_t at = 0;
    for (const char* c = prefix; *c; ++c) path[at++] = *c;
    for (int i = n - 1; i >= 0; --i) path[at++] = digits[i];
    path[at] = '\0';
    unlink(path);
  }
}

double MonotonicSeconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

std::map<std::string, std::string> BaseEnvironment() {
  std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin:/usr/local/bin"},
                                           {"TERM", "ansi"}};
  // Sanitizer settings reach a program built with them.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = getenv(name)) env[name] = value;
  return env;
}

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

void ScratchDir::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream(path_ + "/" + name, std::ios::binary) << bytes;
}

std::string ScratchDir::Read(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  if (!in) return "<missing>";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool ScratchDir::Exists(const std::string& name) const {
  struct stat st;
  return lstat((path_ + "/" + name).c_str(), &st) == 0;
}

DoorProcess::DoorProcess(const ScratchDir& dir, const Options& o) : callerReads_(o.callerReads) {
  int remoteSlave = -1;
  if (o.remotePty) {
    char name[256];
    if (openpty(&remoteMaster_, &remoteSlave, name, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
    remotePath_ = name;
    // Doors started later must not hold this remote line open: its hang-up would
    // never reach this door.
    fcntl(remoteMaster_, F_SETFD, FD_CLOEXEC);
    // The door opens the slave by its path; this descriptor keeps it alive
    // until then and is closed in the parent below.
  }
  int doorSocket = -1;
  if (o.remoteSocket) {
    // A write after the door has gone fails instead of ending the test.
    signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (o.tcp) {
      if (!LoopbackPair(ends)) throw std::runtime_error("no loopback TCP connection");
    } else if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      throw std::runtime_error("socketpair failed");
    }
    remoteMaster_ = ends[0];
    doorSocket = ends[1];
  }
  bool ownSocket = doorSocket >= 0;
  if (o.remoteFd >= 0) doorSocket = o.remoteFd;
  if (o.beforeStart) o.beforeStart(doorSocket);
  struct winsize ws {};
  ws.ws_row = 25;
  ws.ws_col = 80;
  std::vector<std::string> argv = o.wrapper;
  argv.push_back(o.binary.empty() ? ZARVO_BINARY : o.binary);
  for (const auto& a : o.args) argv.push_back(a);
  std::map<std::string, std::string> env = BaseEnvironment();
  // A real serial device is never opened by a test: unmapped ports lead
  // nowhere.
  env["ZARVO_COM1"] = "/nonexistent/com1";
  env["ZARVO_COM2"] = "/nonexistent/com2";
  if (o.remotePty) env["ZARVO_COM" + o.port] = remotePath_;
  if (doorSocket >= 0) env["ZARVO_COM" + o.port] = "fd:" + std::to_string(doorSocket);
  for (const auto& [k, v] : o.env) env[k] = v;
  // The local terminal is made, and its settings read, before the door can
  // change them.
  int localSlave = -1;
  if (openpty(&localMaster_, &localSlave, nullptr, nullptr, &ws) != 0)
    throw std::runtime_error("openpty failed");
  fcntl(localMaster_, F_SETFD, FD_CLOEXEC);
  if (tcgetattr(localSlave, &startSettings_) != 0) throw std::runtime_error("tcgetattr failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (login_tty(localSlave) != 0) _exit(125);
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    if (remoteMaster_ >= 0) close(remoteMaster_);
    if (remoteSlave >= 0) close(remoteSlave);
    // The door's end is the one descriptor it inherits on purpose.
    if (doorSocket >= 0) fcntl(doorSocket, F_SETFD, 0);
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    ClearStaleFakeClock();
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(localSlave);
  if (remoteSlave >= 0) {
    // Keep the slave open in the parent so that the master sees no hang-up
    // before the door has opened it; raw, so the test sees the wire bytes.
    termios t;
    tcgetattr(remoteSlave, &t);
    cfmakeraw(&t);
    tcsetattr(remoteSlave, TCSANOW, &t);
    close(remoteSlave);
  }
  // Only the door holds its end, so the caller's close reaches it as an end.
  if (ownSocket) close(doorSocket);
  fcntl(localMaster_, F_SETFL, O_NONBLOCK);
  if (remoteMaster_ >= 0) fcntl(remoteMaster_, F_SETFL, O_NONBLOCK);
}

DoorProcess::~DoorProcess() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (localMaster_ >= 0) close(localMaster_);
  if (remoteMaster_ >= 0) close(remoteMaster_);
}

void DoorProcess::Pump(double seconds) {
  pollfd fds[2];
  int n = 0;
  if (localMaster_ >= 0) fds[n++] = {localMaster_, POLLIN, 0};
  if (remoteMaster_ >= 0 && callerReads_) fds[n++] = {remoteMaster_, POLLIN, 0};
  if (n == 0) {
    usleep(static_cast<useconds_t>(seconds * 1e6));
    return;
  }
  poll(fds, n, static_cast<int>(seconds * 1000));
  char buffer[4096];
  for (int i = 0; i < n; ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) (fds[i].fd == localMaster_ ? local_ : remote_).append(buffer, got);
  }
}

void DoorProcess::Drain() {
  // Whatever the door wrote last may still be on its way to the masters:
  // each is read until it reports that the other side is closed. A side
  // the test still holds open never says so; it is read until it stays
  // quiet.
  struct Side {
    int fd;
    std::string* bytes;
    bool open;
  } sides[] = {{localMaster_, &local_, localMaster_ >= 0},
               {remoteMaster_, &remote_, remoteMaster_ >= 0 && callerReads_}};
  const double end = MonotonicSeconds() + 10;
  double quietSince = MonotonicSeconds();
  char buffer[4096];
  while (MonotonicSeconds() < end && MonotonicSeconds() - quietSince < 0.5) {
    pollfd fds[2];
    int n = 0;
    for (const Side& side : sides)
      if (side.open) fds[n++] = {side.fd, POLLIN, 0};
    if (n == 0) return;
    poll(fds, n, 50);
    for (Side& side : sides) {
      if (!side.open) continue;
      const ssize_t got = read(side.fd, buffer, sizeof buffer);
      if (got > 0) {
        side.bytes->append(buffer, got);
        quietSince = MonotonicSeconds();
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        side.open = false;
      }
    }
  }
}

bool DoorProcess::WaitLocal(const std::string& text, double seconds) {
  const double end = MonotonicSeconds() + seconds;
  while (local_.find(text) == std::string::npos) {
    if (MonotonicSeconds() > end) return false;
    Pump(0.02);
  }
  return true;
}

bool DoorProcess::WaitFor(const std::function<bool()>& fact, double seconds) {
  const double end = MonotonicSeconds() + seconds;
  while (!fact()) {
    if (MonotonicSeconds() > end) return false;
    Pump(0.02);
  }
  return true;
}

bool DoorProcess::WaitRemote(const std::string& text, double seconds) {
  const double end = MonotonicSeconds() + seconds;
  while (remote_.find(text) == std::string::npos) {
    if (MonotonicSeconds() > end) return false;
    Pump(0.02);
  }
  return true;
}

void DoorProcess::AttachRemote(int fd) {
  remoteMaster_ = fd;
  fcntl(remoteMaster_, F_SETFL, O_NONBLOCK);
}

void DoorProcess::SendRemote(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(remoteMaster_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += n;
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return;  // the door has gone
    else Pump(0.01);
  }
}

void DoorProcess::SendLocal(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(localMaster_, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += n;
    else Pump(0.01);
  }
}

void DoorProcess::Kill(int signal) { kill(pid_, signal); }

void DoorProcess::HangUp() {
  Pump(0.05);
  if (remoteMaster_ >= 0) close(remoteMaster_);
  remoteMaster_ = -1;
}

void DoorProcess::HangUpLocal() {
  Pump(0.05);
  if (localMaster_ >= 0) close(localMaster_);
  localMaster_ = -1;
}

int DoorProcess::Wait(double seconds) {
  if (ended_) return status_;
  const double end = MonotonicSeconds() + seconds;
  for (;;) {
    int st;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      ended_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      Drain();
      return status_;
    }
    if (MonotonicSeconds() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
      status_ = -1;
      return -1;
    }
    Pump(0.02);
  }
}

}  // namespace zarvo::test
