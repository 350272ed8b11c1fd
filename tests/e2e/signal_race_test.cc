// SPDX-License-Identifier: MIT
// Signals at random moments around the wait for the caller's key, through
// the real door: a wake-up never loses or repeats a key, and the host's and
// the sysop's signals end the door at once from wherever they land.
// ZARVO_SIGNAL_RACE_SCALE=N makes the run N times longer (scripts/soak.sh).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

/// How many times longer than the default the run is.
int Scale() {
  const char* text = std::getenv("ZARVO_SIGNAL_RACE_SCALE");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 1;
}

double Seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

/// Busy for up to `maxNs`: the signal lands anywhere from before the door
/// has the key to the door blocked again in its read.
void Spin(std::mt19937& random, int maxNs) {
  const double until = Seconds() + (random() % maxNs) / 1e9;
  while (Seconds() < until) {
  }
}

struct RemoteSetUp {
  const char* name;
  bool pty, socket, tcp;
};
const RemoteSetUp kRemotes[] = {
    {"serial line (pty)", true, false, false},
    {"socket pair", false, true, false},
    {"TCP socket held by the host too", false, false, true},
};

/// A loopback TCP connection whose door end the test keeps open, as a host
/// that hands the door its caller's socket does: the door's exit is then no
/// last close, which would reset the connection over a key still unread.
struct HostTcp {
  int caller = -1, door = -1;
  HostTcp() {
    int port = 0;
    const int listener = ListenOnLoopback(&port);
    if (listener < 0) throw std::runtime_error("no loopback listener");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller < 0 || connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
      throw std::runtime_error("no loopback connection");
    door = AcceptWithin(listener, 10);
    close(listener);
    const int on = 1;
    setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~HostTcp() {
    if (door >= 0) close(door);
  }
};

/// The door on `remote`; `host` is filled for a TCP connection.
std::unique_ptr<DoorProcess> StartDoor(const ScratchDir& dir, const RemoteSetUp& remote,
                                       std::unique_ptr<HostTcp>* host) {
  DoorProcess::Options o;
  o.remotePty = remote.pty;
  o.remoteSocket = remote.socket;
  if (remote.tcp) {
    *host = std::make_unique<HostTcp>();
    o.remoteFd = (*host)->door;
  }
  auto door = std::make_unique<DoorProcess>(dir, o);
  if (remote.tcp) door->AttachRemote((*host)->caller);
  return door;
}

void WriteNode(ScratchDir& dir) {
  dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", "FALSE"));
  dir.Write("ZARVO.QUE", CrLf({" Type away:", ":"}));
}

/// Keys that echo one byte each: a letter, then a backspace.
char Key(size_t i) { return i % 2 ? '\b' : static_cast<char>('a' + (i / 2) % 26); }

/// Sends key i and waits until the caller has exactly `before` + 1 bytes
/// from the door; false when the echo did not come or more came.
bool EchoOf(DoorProcess& door, size_t i, size_t before) {
  door.SendRemote(std::string(1, Key(i)));
  const double end = Seconds() + 10;
  while (door.remote().size() <= before && Seconds() < end) door.Pump(0.02);
  return door.remote().size() == before + 1 && door.remote().back() == Key(i);
}

/// SIGALRM, the door's own timer signal, sent to `pid` at random moments
/// until destroyed: each one sends the door round its wait once more.
class Waker {
 public:
  explicit Waker(pid_t pid)
      : thread_([this, pid] {
          std::mt19937 random(std::random_device{}());
          while (!stop_) {
            Spin(random, 100000);
            kill(pid, SIGALRM);
            ++sent_;
          }
        }) {}
  ~Waker() {
    stop_ = true;
    thread_.join();
  }
  long sent() const { return sent_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> sent_{0};
  std::thread thread_;
};

TEST(SignalRace, WakeUpsAtRandomMomentsLoseAndRepeatNoKey) {
  const size_t keys = 1500 * Scale();
  for (const RemoteSetUp& remote : kRemotes) {
    SCOPED_TRACE(remote.name);
    ScratchDir dir;
    WriteNode(dir);
    std::unique_ptr<HostTcp> host;
    auto process = StartDoor(dir, remote, &host);
    DoorProcess& door = *process;
    ASSERT_TRUE(door.WaitRemote("Type away:"));
    door.Pump(0.05);
    // The first echo shows the door reading; from then on SIGALRM only wakes it.
    ASSERT_TRUE(EchoOf(door, 0, door.remote().size()));
    const size_t start = door.remote().size() - 1;
    size_t i = 1;
    long sent = 0;
    {
      Waker waker(door.pid());
      while ((i < keys || waker.sent() < 100) && EchoOf(door, i, start + i)) ++i;
      sent = waker.sent();
    }
    EXPECT_GE(i, keys) << "after " << sent << " wake-ups";
    EXPECT_GE(sent, 100);
    std::string expected;
    for (size_t k = 0; k < i; ++k) expected += Key(k);
    EXPECT_EQ(door.remote().substr(start), expected);
    door.SendRemote("\r");
    EXPECT_EQ(door.Wait(), 0);
  }
}

TEST(SignalRace, HostAndSysopSignalsAtRandomMomentsEndTheDoorAtOnce) {
  // A signal that slipped past the wait would leave the door in its read
  // until the next minute: a second is ample on a busy machine.
  constexpr double kBoundS = 1.0;
  const int rounds = 8 * Scale();
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const std::string abort = "Processing has been aborted by SYSOP\r\n";
  for (const RemoteSetUp& remote : kRemotes) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
      for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(std::string(remote.name) + ", signal " + std::to_string(signal) +
                     ", round " + std::to_string(round));
        ScratchDir dir;
        WriteNode(dir);
        std::unique_ptr<HostTcp> host;
        auto process = StartDoor(dir, remote, &host);
        DoorProcess& door = *process;
        ASSERT_TRUE(door.WaitRemote("Type away:"));
        door.Pump(0.01);
        const size_t start = door.remote().size();
        const size_t echoed = 1 + random() % 6;
        ASSERT_TRUE(EchoOf(door, 0, start));
        double took = 0;
        {
          // The door goes round its wait again and again while the signal
          // comes, so it lands in every part of it.
          Waker waker(door.pid());
          for (size_t i = 1; i < echoed; ++i) ASSERT_TRUE(EchoOf(door, i, start + i));
          // One more key, and the signal while the door takes it or waits again.
          door.SendRemote(std::string(1, Key(echoed)));
          Spin(random, 300000);
          const double sentAt = Seconds();
          door.Kill(signal);
          for (const double end = sentAt + kBoundS + 20; !Ended(door.pid()) && Seconds() < end;)
            usleep(100);
          took = Seconds() - sentAt;
        }
        const int status = door.Wait(20);
        EXPECT_LT(took, kBoundS);
        if (signal == SIGINT) {
          // What the door sent last may still be on its way on TCP.
          door.WaitRemote(kReturnMessage, 5);
        }
        std::string keys;
        for (size_t i = 0; i < echoed; ++i) keys += Key(i);
        std::string tail = door.remote().substr(start);
        if (signal == SIGINT) {
          EXPECT_EQ(status, 0);
          const size_t at = tail.find(abort);
          ASSERT_NE(at, std::string::npos) << tail;
          EXPECT_EQ(tail.substr(at), abort + kReturnMessage);
          tail.erase(at);
        } else {
          EXPECT_EQ(status, 128 + signal);
        }
        // The keys echoed once each, the last one at most once.
        EXPECT_TRUE(tail == keys || tail == keys + Key(echoed)) << tail;
      }
    }
  }
}

}  // namespace
}  // namespace zarvo::test
