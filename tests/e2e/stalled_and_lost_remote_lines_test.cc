// SPDX-License-Identifier: MIT
// The real door against callers who stop reading, hang up while the door
// writes, or press no key: no node is ever held, and the terminal the door
// runs in is put back on every path.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <time.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

const std::string kLostLine =
    "An error has occurred while waiting for input\r\n"
    "Probably cause is carrier has been lost\r\n"
    "Returning to Spitfire...\r\n";

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

/// A script far larger than any line's buffer: 4 MiB of display lines.
std::string LongScript() {
  std::string script;
  const std::string line = " " + std::string(98, 'x') + "\r\n";
  while (script.size() < (4 << 20)) script += line;
  return script + "!\r\n";
}

DoorProcess::Options Caller(bool socket, bool reads) {
  DoorProcess::Options o;
  o.remotePty = !socket;
  o.remoteSocket = socket;
  o.callerReads = reads;
  return o;
}

TEST(StalledRemoteLines, ACallerWhoNeverReadsEndsTheDoorAndTheTerminalIsRestored) {
  const termios fresh = FreshPtySettings();
  enum class End { kLineTimeOut, kSigterm, kSysopKey };
  const struct {
    const char* name;
    End end;
    int status;
    std::string localEnd;
  } ends[] = {
      {"line time-out", End::kLineTimeOut, 2, kLostLine},
      {"SIGTERM", End::kSigterm, 128 + SIGTERM, ""},
      {"sysop's Ctrl-C", End::kSysopKey, 0,
       "Processing has been aborted by SYSOP\r\n" + kReturnMessage},
  };
  for (bool socket : {true, false}) {
    for (const auto& e : ends) {
      SCOPED_TRACE(std::string(socket ? "socket, " : "pty, ") + e.name);
      NodeDir node("2400", LongScript());
      DoorProcess::Options o = Caller(socket, false);
      o.env["ZARVO_LINE_TIMEOUT"] = e.end == End::kLineTimeOut ? "1" : "60";
      DoorProcess door(node.dir, o);
      ASSERT_TRUE(door.WaitLocal("xxxx"));
      // Long enough for the line to fill and the door to block on it.
      door.WaitLocal("<never>", 0.3);
      const double start = Now();
      if (e.end == End::kSigterm) door.Kill(SIGTERM);
      if (e.end == End::kSysopKey) door.Kill(SIGINT);
      const int status = door.Wait(10);
      const double took = Now() - start;
      EXPECT_EQ(status, e.status);
      EXPECT_LT(took, e.end == End::kLineTimeOut ? 3.0 : 1.0);
      if (!e.localEnd.empty()) {
        EXPECT_TRUE(door.local().ends_with(e.localEnd)) << door.local().substr(
            door.local().size() > 300 ? door.local().size() - 300 : 0);
      }
      if (e.end != End::kSysopKey) {
        EXPECT_EQ(door.local().find("Please Wait"), std::string::npos);
      }
      termios after;
      ASSERT_EQ(tcgetattr(door.localMaster(), &after), 0);
      EXPECT_TRUE(SameTerminalSettings(after, fresh));
      EXPECT_FALSE(node.Registered());
    }
  }
}

TEST(StalledRemoteLines, AHangUpWhileTheDoorWritesIsALostRemoteLine) {
  for (bool socket : {true, false}) {
    SCOPED_TRACE(socket ? "socket" : "pty");
    NodeDir node("2400", LongScript());
    DoorProcess door(node.dir, Caller(socket, true));
    ASSERT_TRUE(door.WaitRemote("xxxx"));
    door.HangUp();
    EXPECT_EQ(door.Wait(), 2);
    EXPECT_TRUE(door.local().ends_with(kLostLine))
        << door.local().substr(door.local().size() > 300 ? door.local().size() - 300 : 0);
    EXPECT_EQ(door.local().find("zarvo:"), std::string::npos);
  }
}

TEST(IdleCallers, ACallerWhoPressesNoKeyIsReturnedToTheBoard) {
  const std::string timeOut = "Inactivity time-out\r\n";
  const struct {
    const char* name;
    std::string script;
    std::string keys;     // typed before the caller goes idle
    std::string answers;  // kept in the answer file
  } cases[] = {
      {"at a pause", "!\r\n;\r\n", "Y\r", "1.     Y\r\n"},
      {"inside an answer line", "!\r\n:\r\n", "Y\rp", "1.     Y\r\n2. \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("2400", c.script);
    DoorProcess::Options o = Caller(false, true);
    o.env["ZARVO_IDLE"] = std::string(1, '1');  // a one-byte literal trips a false -Wrestrict in GCC 12
    DoorProcess door(node.dir, o);
    ASSERT_TRUE(door.WaitRemote("terminates ZARVO...\r\n"));
    // Keys keep the caller in: each one starts the limit afresh.
    for (char key : c.keys) {
      door.SendRemote(std::string(1, key));
      door.WaitLocal("<never>", 0.4);
    }
    const double start = Now();
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_GT(Now() - start, 0.3);
    EXPECT_TRUE(door.remote().ends_with(timeOut + kReturnMessage)) << door.remote();
    EXPECT_TRUE(door.local().ends_with(timeOut + kReturnMessage)) << door.local();
    EXPECT_EQ(node.Answers(), c.answers);
    EXPECT_FALSE(node.Registered());
  }
}

TEST(IdleCallers, BytesTheDoorIgnoresDoNotKeepACallerIn) {
  NodeDir node("2400", "!\r\n");
  DoorProcess::Options o = Caller(false, true);
  o.env["ZARVO_IDLE"] = "2";
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("terminates ZARVO...\r\n"));
  door.SendRemote("Y");
  ASSERT_TRUE(door.WaitRemote("Y"));
  // NUL, LF and cursor keys again and again: the door ends the run by the
  // limit all the same.
  const std::vector<std::string> ignored = {std::string(1, '\0'), "\n", "\x1b[A", "\x1bO2P"};
  const double start = Now();
  for (size_t i = 0; Now() - start < 15 && door.local().find("Inactivity") == std::string::npos;
       ++i) {
    door.SendRemote(ignored[i % ignored.size()]);
    door.Pump(0.25);
  }
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_LT(Now() - start, 6);
  const std::string end = "Inactivity time-out\r\n" + kReturnMessage;
  EXPECT_TRUE(door.remote().ends_with(end)) << door.remote();
  EXPECT_TRUE(door.local().ends_with(end)) << door.local();
  EXPECT_EQ(node.Answers(), "1. \r\n");
}

}  // namespace
}  // namespace zarvo::test
