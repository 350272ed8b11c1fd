// SPDX-License-Identifier: MIT
// On the simulated platform: a remote line that takes a write in pieces,
// events acted on between the pieces, a line lost while the door writes,
// and the idle limit.
#include <gtest/gtest.h>

#include <csignal>

#include "door_fixture.h"
#include "whole_questionnaire.h"

namespace zarvo::test {
namespace {

const std::string kLong = "x" + std::string(1000, 'L');
const std::string kTimeOut = "Inactivity time-out\r\n";

struct Screens {
  int status;
  std::string remote, local, answers;
};

/// A whole questionnaire after a long display line, the line taking at most
/// `piece` bytes a write; `hook` may inject events as the caller's bytes go.
Screens Play(size_t piece, const std::function<void(SimPlatform&, const Write&)>& hook) {
  DoorFixture f("2400", "1", "3");
  std::vector<std::string> script = {kLong};
  script.insert(script.end(), kScript.begin(), kScript.end());
  f.Script(script);
  f.sim.remotePiece = piece;
  f.sim.Type(AllKeys());
  // A copy per run: the hook may keep state of its own.
  if (hook) f.sim.onWrite = [&, h = hook](const Write& w) mutable { h(f.sim, w); };
  const int status = f.Run();
  return {status, f.sim.Remote(), f.sim.Local(), f.sim.files["ZARVO.ANS"]};
}

TEST(HeldRemoteLine, EachScreenGetsTheSameBytesHoweverTheRemoteLineTakesThem) {
  // Inside the long line: a minute falls due with the logon time nearly
  // used up, or the sysop presses Ctrl-C; the first piece goes out before.
  auto inLongLine = [](auto event) {
    const size_t start = PlainBannerBytes().size() + kCtrlCNotice.size();
    return [event, start, seen = size_t{0}](SimPlatform& sim, const Write& w) mutable {
      if (w.channel != kRemote) return;
      if (seen >= start && seen < start + kLong.size() - 1 && seen + w.bytes.size() > start) {
        seen = start + kLong.size();  // once
        event(sim);
      }
      seen += w.bytes.size();
    };
  };
  const struct {
    const char* name;
    std::function<void(SimPlatform&, const Write&)> hook;
    int status;
    bool atOnce;  // the door ends between two pieces: the rest is not sent
  } cases[] = {
      {"no event", nullptr, 0, false},
      {"minute warning", inLongLine([](SimPlatform& s) { s.clock += 61; }), 0, false},
      {"sysop's Ctrl-C", inLongLine([](SimPlatform& s) { s.PressSysopKeyNow(); }), 0, false},
      {"host's SIGTERM", inLongLine([](SimPlatform& s) { s.SignalNow(SIGTERM); }),
       128 + SIGTERM, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Screens whole = Play(0, c.hook);
    EXPECT_EQ(whole.status, c.status);
    for (size_t piece : {1, 7, 300}) {
      SCOPED_TRACE(piece);
      const Screens pieces = Play(piece, c.hook);
      EXPECT_EQ(pieces.status, whole.status);
      if (c.atOnce) {
        EXPECT_TRUE(whole.remote.starts_with(pieces.remote));
        EXPECT_LT(pieces.remote.size(), whole.remote.size());
      } else {
        EXPECT_EQ(pieces.remote, whole.remote);
      }
      EXPECT_EQ(pieces.local, whole.local);
      EXPECT_EQ(pieces.answers, whole.answers);
    }
  }
  // The warning follows the whole line, as when the remote line took it at once.
  const std::string remote = Play(7, cases[1].hook).remote;
  EXPECT_GT(remote.find("Warning..."), remote.find(kLong.substr(1) + "\r\n"));
  EXPECT_NE(remote.find("Warning..."), std::string::npos);
}

TEST(HeldRemoteLine, ARemoteLineLostWhileTheDoorWritesIsLost) {
  for (int k : {1, 3, 10}) {
    SCOPED_TRACE(k);
    DoorFixture f;
    f.Script({"xHello", "!"});
    f.sim.remoteLostAtWrite = k;
    EXPECT_EQ(f.Run(), kExitRemoteLost);
    EXPECT_TRUE(f.sim.Local().ends_with(kInputFailure)) << f.sim.Local();
    EXPECT_EQ(f.sim.report, "");
    EXPECT_EQ(f.sim.files["zarvo.dat"], "");
  }
}

TEST(IdleLimit, ACallerWhoPressesNoKeyForTheLimitIsReturnedToTheBoard) {
  const struct {
    const char* name;
    std::vector<std::string> script;
    std::function<void(SimPlatform&)> caller;
    bool timedOut;
    std::string answers;  // after the header
  } cases[] = {
      {"idle at a pause", {";"}, [](SimPlatform& s) { s.Idle(600); }, true, ""},
      {"idle inside an answer", {"!", ":"},
       [](SimPlatform& s) { s.Type("Y\rpar").Idle(600); }, true, "1.     Y\r\n2. \r\n"},
      {"a key just before the limit starts it afresh", {":"},
       [](SimPlatform& s) { s.Idle(599).Type("a").Idle(599).Type("\r"); }, false, "1.     a\r\n"},
      {"a key ignored at a pause is no activity", {";"},
       [](SimPlatform& s) { s.Idle(599).Type("z").Idle(599).Type("\r"); }, true, ""},
      {"NUL and LF are no activity", {":"},
       [](SimPlatform& s) { s.Type("a").Idle(300).Type(std::string(1, '\0')).Idle(200).Type("\n").Idle(100); },
       true, "1. \r\n"},
      {"a Backspace on an empty line is no activity", {":"},
       [](SimPlatform& s) { s.Idle(599).Type("\b").Idle(1); }, true, "1. \r\n"},
      {"a Backspace that erases is activity", {":"},
       [](SimPlatform& s) { s.Type("ab").Idle(599).Type("\b").Idle(599).Type("\r"); }, false,
       "1.     a\r\n"},
      {"a key past the line's limit is no activity", {"!"},
       [](SimPlatform& s) { s.Type(std::string(79, 'k')).Idle(599).Type("k").Idle(1); }, true,
       "1. \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f("2400", "1", "120");
    f.sim.idleLimitSeconds = 600;
    f.Script(c.script);
    c.caller(f.sim);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.sim.Remote().ends_with(kTimeOut + kReturn), c.timedOut) << f.sim.Remote();
    EXPECT_EQ(f.sim.Local().ends_with(kTimeOut + kReturn), c.timedOut) << f.sim.Local();
    EXPECT_EQ(f.sim.files["ZARVO.ANS"], kHeader + c.answers);
    EXPECT_EQ(f.sim.files["zarvo.dat"].empty(), c.timedOut);
  }
}

TEST(IdleLimit, ZeroTurnsItOff) {
  DoorFixture f("2400", "1", "600");
  f.Script({";"});
  f.sim.Idle(3 * 3600).Type("\r");
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.sim.Local().find("Inactivity"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::test
