// SPDX-License-Identifier: MIT
// The remote line against real descriptors: its teardown holds the modem
// lines only when asked (on a serial line and in local mode), closes what
// the door opened exactly once, and leaves the host's descriptors open.
#include "posix/remote_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <map>
#include <string>

#include "e2e_support.h"
#include "posix/unique_fd.h"

namespace zarvo {
namespace {

bool IsOpen(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

/// A pseudo-terminal standing in for a serial port: the door opens its
/// name, the test keeps both ends open to read the settings left behind.
struct Port {
  UniqueFd caller, device;
  std::string path;
  Port() {
    int m = -1, s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) return;
    caller.Reset(m);
    device.Reset(s);
    path = ttyname(s);
    termios t;
    tcgetattr(s, &t);
    t.c_cflag |= HUPCL;
    tcsetattr(s, TCSANOW, &t);
  }
  bool HangsUpOnClose() const {
    termios t;
    return tcgetattr(device.get(), &t) == 0 && (t.c_cflag & HUPCL) != 0;
  }
};

struct Fixture {
  std::map<std::string, std::string> env;
  SettingLookup lookup = [this](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  Settings settings;
  SavedTerminals saved;
  ~Fixture() { saved.RestoreAll(); }
};

CallerDescription OnPort(bool localMode) {
  CallerDescription line;
  // Moved in whole: GCC 12 warns falsely (-Wrestrict) of a literal copied in.
  line.baudText = std::string(localMode ? "0" : "2400");
  line.portText = std::string(1, '1');
  line.localMode = localMode;
  return line;
}

TEST(RemoteLine, TheModemLinesStayUpOnlyWhenTheTeardownHoldsThem) {
  for (const bool localMode : {false, true}) {
    for (const int hold : {0, 1}) {
      SCOPED_TRACE(std::string(localMode ? "local mode" : "serial line") +
                   (hold ? ", held" : ", not held"));
      Port port;
      ASSERT_FALSE(port.path.empty());
      Fixture f;
      f.env["ZARVO_COM1"] = port.path;
      RemoteLine line(f.lookup, f.settings, f.saved);
      ASSERT_TRUE(line.Open(OnPort(localMode)).ok);
      // The door's own settings for the remote line: it hangs up when closed.
      EXPECT_TRUE(port.HangsUpOnClose());
      line.Close(hold);
      EXPECT_FALSE(line.open());
      EXPECT_EQ(port.HangsUpOnClose(), hold == 0);
    }
  }
}

TEST(RemoteLine, WhatTheDoorOpenedClosesOnceAndTheHostsDescriptorStaysOpen) {
  Port port;
  ASSERT_FALSE(port.path.empty());
  int tcpPort = 0;
  const UniqueFd listener(test::ListenOnLoopback(&tcpPort));
  ASSERT_TRUE(listener.valid());
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const UniqueFd host(ends[0]), caller(ends[1]);

  const struct {
    const char* name;
    std::string com1;
    int remoteFd;
    bool owned;  // the door opened it, so its teardown closes it
  } cases[] = {
      {"serial device", port.path, -1, true},
      {"connection the door made", "tcp:127.0.0.1:" + std::to_string(tcpPort), -1, true},
      {"descriptor the host handed over", "", host.get(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    if (!c.com1.empty()) f.env["ZARVO_COM1"] = c.com1;
    CallerDescription description = OnPort(false);
    description.remoteFd = c.remoteFd;
    UniqueFd other;
    int fd = -1;
    {
      RemoteLine line(f.lookup, f.settings, f.saved);
      ASSERT_TRUE(line.Open(description).ok);
      fd = line.in();
      ASSERT_TRUE(IsOpen(fd));
      line.Close(1);
      EXPECT_EQ(line.in(), -1);
      EXPECT_EQ(IsOpen(fd), !c.owned);
      // The number freed goes to the next descriptor opened: a second
      // teardown, or the destructor's, must not close that one.
      if (c.owned) {
        other.Reset(fcntl(listener.get(), F_DUPFD_CLOEXEC, fd));
        EXPECT_EQ(other.get(), fd);
      }
      line.Close(1);
    }
    if (c.owned) EXPECT_TRUE(IsOpen(other.get()));
    else EXPECT_TRUE(IsOpen(fd));
  }
  // The host's socket still carries bytes to the caller.
  ASSERT_EQ(write(host.get(), "x", 1), 1);
  char got[64];
  ASSERT_GT(read(caller.get(), got, sizeof got), 0);
}

}  // namespace
}  // namespace zarvo
