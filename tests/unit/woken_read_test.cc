// SPDX-License-Identifier: MIT
// The blocking key read against real descriptors: which lines it takes, a
// diversion before the read, a signal during it, the timer, the remote line's end.
#include "posix/woken_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

namespace zarvo {
namespace {

/// The two ends of a remote line: `door` for the reader, `caller` to type on.
struct RemoteEnds {
  int door = -1, caller = -1;
  ~RemoteEnds() {
    if (door >= 0) close(door);
    if (caller >= 0) close(caller);
  }
};

void PtyRemote(RemoteEnds* l) {
  ASSERT_EQ(openpty(&l->caller, &l->door, nullptr, nullptr, nullptr), 0);
  termios t;
  ASSERT_EQ(tcgetattr(l->door, &t), 0);
  cfmakeraw(&t);
  ASSERT_EQ(tcsetattr(l->door, TCSANOW, &t), 0);
  // As the remote writer leaves it: the door's own description non-blocking.
  fcntl(l->door, F_SETFL, O_NONBLOCK);
}

void SocketRemote(RemoteEnds* l) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  l->door = ends[0];
  l->caller = ends[1];
}

TEST(WokenRead, TakesTerminalsAndBlockingSocketsOnly) {
  RemoteEnds pty, socket, nonBlocking;
  PtyRemote(&pty);
  SocketRemote(&socket);
  SocketRemote(&nonBlocking);
  fcntl(nonBlocking.door, F_SETFL, O_NONBLOCK);
  char name[] = "/tmp/zarvo-woken-XXXXXX";
  const int file = mkstemp(name);
  ASSERT_GE(file, 0);
  unlink(name);
  const struct {
    const char* what;
    int fd;
    bool taken;
  } cases[] = {{"pty", pty.door, true},
               {"blocking socket", socket.door, true},
               {"non-blocking socket", nonBlocking.door, false},
               {"regular file", file, false}};
  for (const auto& c : cases) {
    WokenRead r;
    EXPECT_EQ(r.Open(c.fd), c.taken) << c.what;
    EXPECT_EQ(r.open(), c.taken) << c.what;
  }
  close(file);
}

class WokenReadOn : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) PtyRemote(&line_);
    else SocketRemote(&line_);
    ASSERT_TRUE(reader_.Open(line_.door));
    // The first read after opening looks at the door's flags once.
    bool woken = false;
    char b;
    EXPECT_EQ(reader_.Read(&b, 1, 0, &woken), 0);
    EXPECT_TRUE(woken);
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(line_.caller, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  std::string ReadSome(int timeoutMs, bool* woken) {
    char buffer[64];
    const ssize_t n = reader_.Read(buffer, sizeof buffer, timeoutMs, woken);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
  }
  RemoteEnds line_;
  WokenRead reader_;
};

TEST_P(WokenReadOn, ADiversionBeforeTheReadWakesItAndTheRemoteLineComesBack) {
  bool woken = false;
  Type("ab");
  EXPECT_EQ(ReadSome(-1, &woken), "ab");
  EXPECT_FALSE(woken);
  // As a handler does between the door's look at its flags and the read.
  DivertWokenRead();
  EXPECT_EQ(ReadSome(-1, &woken), "");
  EXPECT_TRUE(woken);
  Type("c");
  EXPECT_EQ(ReadSome(-1, &woken), "c");
  EXPECT_FALSE(woken);
}

void OnTestSignal(int) { DivertWokenRead(); }

TEST_P(WokenReadOn, ASignalWhileBlockedWakesTheRead) {
  struct sigaction action {}, saved{};
  action.sa_handler = OnTestSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, &saved);
  const pthread_t reader = pthread_self();
  std::atomic<bool> done{false};
  // Signals until the read has come back: whether the first lands before
  // the read or in it, the read must return.
  std::thread signaller([&] {
    while (!done) {
      pthread_kill(reader, SIGUSR1);
      std::this_thread::yield();
    }
  });
  bool woken = false;
  const std::string got = ReadSome(-1, &woken);
  done = true;
  signaller.join();
  sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_EQ(got, "");
  EXPECT_TRUE(woken);
  // The key typed after it is read once a wake-up still pending is taken.
  Type("x");
  std::string after;
  for (int i = 0; i < 3 && after.empty(); ++i) after = ReadSome(-1, &woken);
  EXPECT_EQ(after, "x");
  EXPECT_FALSE(woken);
}

TEST_P(WokenReadOn, TheTimerWakesAnIdleReadAndTheEndIsNoWakeUp) {
  bool woken = false;
  EXPECT_EQ(ReadSome(30, &woken), "");
  EXPECT_TRUE(woken);
  Type("k");
  EXPECT_EQ(ReadSome(60000, &woken), "k");
  EXPECT_FALSE(woken);
  // The caller hangs up: end of file (or an error on a pty), never a wake-up.
  close(line_.caller);
  line_.caller = -1;
  char b;
  EXPECT_LE(reader_.Read(&b, 1, 60000, &woken), 0);
  EXPECT_FALSE(woken);
}

INSTANTIATE_TEST_SUITE_P(PtyAndSocket, WokenReadOn, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Pty" : "Socket"; });

}  // namespace
}  // namespace zarvo
