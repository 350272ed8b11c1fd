// SPDX-License-Identifier: MIT
// The real door with a local screen nobody reads and a caller who reads
// almost nothing: the host's signals and the sysop's Ctrl-C still end it at
// once, a screen that takes nothing is dropped and the run goes on, and a
// slow reader is ended by the logon time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

/// Display lines far past any screen's buffer, then a question.
std::string LongScript(size_t bytes, const std::string& question) {
  std::string script;
  const std::string line = " " + std::string(98, 'x') + "\r\n";
  while (script.size() < bytes) script += line;
  return script + question;
}

/// Starts the door in `dir` with the given standard input and output
/// (standard error to /dev/null) and `env` over the base environment.
pid_t StartDoor(const ScratchDir& dir, int in, int out, std::map<std::string, std::string> env,
                int inherit = -1) {
  std::map<std::string, std::string> all = BaseEnvironment();
  all["ZARVO_COM1"] = "/nonexistent/com1";
  all["ZARVO_COM2"] = "/nonexistent/com2";
  for (const auto& [k, v] : env) all[k] = v;
  std::vector<std::string> strings;
  for (const auto& [k, v] : all) strings.push_back(k + "=" + v);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(null, 2);
    if (inherit >= 0) fcntl(inherit, F_SETFD, 0);
    std::vector<char*> envp;
    for (auto& s : strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(ZARVO_BINARY), nullptr};
    execve(ZARVO_BINARY, argv, envp.data());
    _exit(127);
  }
  return pid;
}

/// The exit status (128 + n for a signal), or -1 after `seconds` (the door
/// is then killed).
int WaitStatus(pid_t pid, double seconds) {
  const double until = MonotonicSeconds() + seconds;
  for (;;) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    if (MonotonicSeconds() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    usleep(10000);
  }
}

/// A pseudo-terminal whose slave is raw; nothing reads its master.
struct UnreadPty {
  int master = -1, slave = -1;
  UnreadPty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    termios t;
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    fcntl(master, F_SETFD, FD_CLOEXEC);
  }
  ~UnreadPty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

std::string ReadAll(int fd, double seconds) {
  std::string got;
  const double until = MonotonicSeconds() + seconds;
  while (MonotonicSeconds() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

TEST(UnreadScreens, ALocalScreenNobodyReadsEndsAtOnceOnEverySignal) {
  const struct {
    int signal;
    int status;
  } cases[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 0}};
  for (bool local : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(local ? "local mode, " : "remote mode, ") + strsignal(c.signal));
      NodeDir node(local ? "0" : "2400", LongScript(4 << 20, "!\r\n"));
      UnreadPty screen;
      ASSERT_GE(screen.master, 0);
      int caller[2] = {-1, -1};
      std::map<std::string, std::string> env = {{"ZARVO_LINE_TIMEOUT", "60"}};
      if (!local) {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller), 0);
        env["ZARVO_COM1"] = "fd:" + std::to_string(caller[1]);
      }
      const pid_t pid = StartDoor(node.dir, screen.slave, screen.slave, env, caller[1]);
      ASSERT_GT(pid, 0);
      if (caller[1] >= 0) close(caller[1]);
      // The screen fills and the door waits on it.
      usleep(500000);
      ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the door ended before the signal";
      const double start = MonotonicSeconds();
      kill(pid, c.signal);
      EXPECT_EQ(WaitStatus(pid, 10), c.status);
      EXPECT_LT(MonotonicSeconds() - start, 2.0);
      EXPECT_FALSE(node.Registered());
      if (caller[0] >= 0) close(caller[0]);
    }
  }
}

TEST(UnreadScreens, AScreenThatTakesNothingIsDroppedAndTheCallerGoesOn) {
  // Standard output a terminal or a pipe nobody reads; the caller on a
  // socket answers the question behind 4 MiB of text.
  for (bool pipeScreen : {false, true}) {
    SCOPED_TRACE(pipeScreen ? "a pipe" : "a terminal");
    NodeDir node("2400", LongScript(4 << 20, "!Y N\r\n"));
    UnreadPty pty;
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    int caller[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, caller), 0);
    const pid_t pid = StartDoor(node.dir, pty.slave, pipeScreen ? pipeEnds[1] : pty.slave,
                                {{"ZARVO_LINE_TIMEOUT", "1"},
                                 {"ZARVO_COM1", "fd:" + std::to_string(caller[1])}},
                                caller[1]);
    ASSERT_GT(pid, 0);
    close(caller[1]);
    close(pipeEnds[1]);
    std::string remote;
    const double until = MonotonicSeconds() + 30;
    while (remote.find("terminates ZARVO...\r\n") == std::string::npos &&
           MonotonicSeconds() < until)
      remote += ReadAll(caller[0], 0.1);
    ASSERT_NE(remote.find("terminates ZARVO...\r\n"), std::string::npos) << remote.size();
    // Typed ahead; the door reads it at the question. The caller reads on
    // until the door hangs up.
    ASSERT_EQ(send(caller[0], "Y\r", 2, MSG_NOSIGNAL), 2);
    remote += ReadAll(caller[0], 30);
    EXPECT_EQ(WaitStatus(pid, 5), 0);
    EXPECT_TRUE(remote.ends_with("Y\r\n" + kReturnMessage)) << remote.substr(remote.size() - 200);
    EXPECT_EQ(node.Answers(), "1.     Y\r\n");
    EXPECT_TRUE(node.Registered());
    close(caller[0]);
    close(pipeEnds[0]);
  }
}

TEST(UnreadScreens, InLocalModeADroppedScreenStillTakesTheKeyboardsAnswer) {
  NodeDir node("0", LongScript(4 << 20, "!Y N\r\n"));
  UnreadPty pty;
  // Typed ahead; the door reads it at the question.
  ASSERT_EQ(write(pty.master, "Y\r", 2), 2);
  const pid_t pid = StartDoor(node.dir, pty.slave, pty.slave, {{"ZARVO_LINE_TIMEOUT", "1"}});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(WaitStatus(pid, 20), 0);
  EXPECT_EQ(node.Answers(), "1.     Y\r\n");
  EXPECT_TRUE(node.Registered());
}

/// A loopback connection whose accepting side (the caller's) has a 1 KiB
/// receive buffer; the door's end in *door.
int SlowReaderConnection(int* door) {
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  if (listener < 0) return -1;
  const int small = 1024;
  setsockopt(listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  *door = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(*door, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
  const int caller = AcceptWithin(listener, 5);
  close(listener);
  return caller;
}

TEST(UnreadScreens, ASlowReaderIsEndedByTheLogonTime) {
  // One minute of logon time on a clock twenty times fast; the caller
  // floods an answer line with keys whose echo it reads 16 bytes at a time
  // every five (sped-up) seconds.
  NodeDir node("2400", ":\r\n", "1");
  int doorEnd = -1;
  const int caller = SlowReaderConnection(&doorEnd);
  ASSERT_GE(caller, 0);
  DoorProcess::Options o;
  o.remoteFd = doorEnd;
  o.callerReads = false;
  o.wrapper = FakeClock("+0 x20");
  // The line takes bytes, however slowly: only the logon time ends it.
  o.env["ZARVO_LINE_TIMEOUT"] = "3600";
  DoorProcess door(node.dir, o);
  close(doorEnd);
  ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n", 20));
  // Keys for as long as the door takes them: its echo fills whatever send
  // buffer the kernel gives it.
  std::string keys;
  for (int i = 0; i < 32768; ++i) keys += "x\b";
  size_t sent = 0;
  const double start = MonotonicSeconds();
  while (!Ended(door.pid()) && MonotonicSeconds() - start < 30) {
    for (int i = 0; i < 64; ++i) {
      const ssize_t n = send(caller, keys.data() + sent % keys.size(),
                             keys.size() - sent % keys.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    char sixteen[16];
    (void)recv(caller, sixteen, sizeof sixteen, MSG_DONTWAIT);
    door.Pump(0.25);
  }
  // Past the deadline at the minute check's grid (120 s), not days later.
  EXPECT_EQ(door.Wait(5), 0);
  EXPECT_LT(MonotonicSeconds() - start, 12);
  EXPECT_GT(sent, 4096u) << "the keys never queued up";
  EXPECT_TRUE(door.local().ends_with("You have used up all your logon time\r\n"
                                     "This questionaire is being interrupted..\r\n" +
                                     kReturnMessage))
      << door.local().substr(door.local().size() > 300 ? door.local().size() - 300 : 0);
  EXPECT_FALSE(node.Registered());
  close(caller);
}

}  // namespace
}  // namespace zarvo::test
