// SPDX-License-Identifier: MIT
// The minute check and the time-left line against the simulated clock.
#include <gtest/gtest.h>

#include "door_fixture.h"
#include "timekeeping/time_budget.h"

namespace zarvo::test {
namespace {

const std::string kWarn2 = "Warning... You have less than 2 minutes logon time\r\n";
const std::string kWarn1Remote = "Warning... You have LESS than 1 minute logon time\r\n";
const std::string kWarn1Local = "Warning... You have less than 1 minutes logon time\r\n";
const std::string kTimeOutRemote =
    "\r\nYou have used up all your logon time\r\nThis questionaire is being interrupted...\r\n";
const std::string kTimeOutLocal =
    "\r\nYou have used up all your logon time\r\nThis questionaire is being interrupted..\r\n";

/// A door with both channels open and the given seconds left.
struct CheckFixture : ScreensOpen {
  CheckFixture(int32_t secondsLeft, bool local)
      : ScreensOpen(CallerFacts(local, 50000 + secondsLeft)) {
    sim.clock = 50000.3;
  }
  /// Runs one check; true when it ended the door.
  bool Check() {
    return Play([this](Terminal& terminal, Questionnaire&) {
             MinuteCheck(terminal, door, door.facts(), sim);
           }) >= 0;
  }
};

TEST(MinuteCheck, ThresholdsAreStrictInBothModes) {
  const struct {
    int left;
    bool timeOut;
    bool warn2;
    bool warn1;
  } cases[] = {
      {121, false, false, false}, {120, false, false, false}, {119, false, true, false},
      {60, false, true, false},   {59, false, true, true},    {0, false, true, true},
      {-1, true, false, false},
  };
  for (bool local : {false, true}) {
    for (const auto& c : cases) {
      CheckFixture f(c.left, local);
      EXPECT_EQ(f.Check(), c.timeOut) << c.left;
      std::string remote, screen;
      if (c.timeOut) {
        remote = kTimeOutRemote + kReturn;
        screen = kTimeOutLocal + kReturn;
      }
      if (c.warn2) {
        remote += "\r\n" + kWarn2;
        screen += "\r\n\r\n" + kWarn2;
      }
      if (c.warn1) {
        remote += "\r\n" + kWarn1Remote;
        screen += "\r\n\r\n" + kWarn1Local;
      }
      EXPECT_EQ(f.sim.Remote(), local ? "" : remote) << c.left << " local " << local;
      EXPECT_EQ(f.sim.Local(), screen) << c.left << " local " << local;
    }
  }
}

TEST(MinuteCheck, EachWarningGoesToTheCallerFirst) {
  CheckFixture f(30, false);
  f.Check();
  std::vector<Write> expected = {
      {kRemote, "\r\n"}, {kLocal, "\r\n"}, {kLocal, "\r\n"}, {kRemote, kWarn2}, {kLocal, kWarn2},
      {kRemote, "\r\n"}, {kLocal, "\r\n"}, {kLocal, "\r\n"}, {kRemote, kWarn1Remote},
      {kLocal, kWarn1Local},
  };
  EXPECT_EQ(f.sim.transcript, expected);
}

TEST(MinuteCheck, RemembersNothingBetweenChecks) {
  CheckFixture f(30, false);
  EXPECT_FALSE(f.Check());
  EXPECT_FALSE(f.Check());  // the same warnings again
  EXPECT_EQ(f.sim.Local(), "\r\n\r\n" + kWarn2 + "\r\n\r\n" + kWarn1Local + "\r\n\r\n" + kWarn2 +
                               "\r\n\r\n" + kWarn1Local);
  f.sim.clock += 60;
  EXPECT_TRUE(f.Check());
}

TEST(ShowTimeLeft, NumberFieldHasSignSpaceAndRoundsTheWholeTime) {
  const struct {
    int32_t left;
    const char* line;
  } cases[] = {
      {29, "Time left for ZARVO execution: 0  minutes"},
      {31, "Time left for ZARVO execution: 1  minutes"},
      {-45, "Time left for ZARVO execution:-1  minutes"},
      {12 * 60, "Time left for ZARVO execution: 12  minutes"},
      {600 * 60, "Time left for ZARVO execution: 600  minutes"},
      {0, "Time left for ZARVO execution: 0  minutes"},
  };
  // The whole difference counts, also beyond 32 bits.
  EXPECT_EQ(TimeLeftLine(-4294967296LL * 60), "Time left for ZARVO execution:-4294967296  minutes");
  for (const auto& c : cases) {
    EXPECT_EQ(TimeLeftLine(c.left), c.line);
    CheckFixture f(c.left, false);
    f.door.PlayStage([&f](Terminal& terminal, Questionnaire&) {
      ShowTimeLeft(terminal, f.door.facts(), f.sim);
    });
    const std::string line = std::string(c.line) + "\r\n";
    EXPECT_EQ(f.sim.transcript, (std::vector<Write>{{kRemote, line}, {kLocal, line}}));
  }
}

TEST(MinuteTimer, FirstCheckComesSixtySecondsAfterStartUp) {
  // No logon time left: the first check, a minute in, ends the door.
  DoorFixture f("2400", "1", "0");
  f.Script({";", ";"});
  f.sim.Idle(59.5).Type("\r").Idle(1);
  EXPECT_EQ(f.Run(), 0);
  const std::string local = f.sim.Local();
  const size_t second = local.rfind("Press ENTER to continue ");
  const size_t out = local.find("You have used up all your logon time");
  ASSERT_NE(out, std::string::npos);
  EXPECT_GT(out, second);  // not before the first minute was over
  EXPECT_TRUE(local.ends_with(kTimeOutLocal + kReturn));
  EXPECT_EQ(f.sim.files["zarvo.dat"], "");
}

TEST(MinuteTimer, IsHeldWhileALineIsTypedAndActsRightAfterItsEnter) {
  DoorFixture f("2400", "1", "1");
  f.Script({":", ";"});
  f.sim.Type("ab").Idle(200).Type("c\r");
  EXPECT_EQ(f.Run(), 0);
  // The line typed over the deadline is kept; the time-out follows its Enter.
  EXPECT_TRUE(f.sim.files["ZARVO.ANS"].ends_with("1.     abc\r\n"));
  EXPECT_TRUE(f.sim.Local().ends_with("abc" + kTimeOutLocal + kReturn));
  EXPECT_TRUE(f.sim.Remote().ends_with("abc" + kTimeOutRemote + kReturn));
  EXPECT_EQ(f.sim.files["zarvo.dat"], "");
}

TEST(MinuteTimer, WarnsAndTimesOutAtAPause) {
  DoorFixture f("0", "1", "2.5");  // 150 seconds
  f.Script({";"});
  f.sim.Idle(1000);
  EXPECT_EQ(f.Run(), 0);
  EXPECT_TRUE(f.sim.Local().ends_with("Press ENTER to continue "
                                      "\r\n\r\n" + kWarn2 +           // 90 s left
                                      "\r\n\r\n" + kWarn2 + "\r\n\r\n" + kWarn1Local +  // 30 s left
                                      kTimeOutLocal + kReturn));
}

TEST(MinuteTimer, ACallerWhoseDeadlineFallsAfterMidnightKeepsIt) {
  DoorFixture f("2400", "1", "2");
  f.sim.clock = 86340.2;  // 23:59:00
  f.Script({"T", ";", "T", ";"});
  f.sim.Idle(30).Type("\r").Idle(1000);
  EXPECT_EQ(f.Run(), 0);
  const std::string local = f.sim.Local();
  EXPECT_NE(local.find("Time left for ZARVO execution: 2  minutes"), std::string::npos);
  // 00:00:00 (60 s left), 00:01:00 (0 s left), 00:02:00 (time used up).
  EXPECT_NE(local.find("ENTER to continue  \r\nTime left for ZARVO execution: 2  minutes"),
            std::string::npos);
  EXPECT_TRUE(local.ends_with("Press ENTER to continue "
                              "\r\n\r\n" + kWarn2 +
                              "\r\n\r\n" + kWarn2 + "\r\n\r\n" + kWarn1Local +
                              kTimeOutLocal + kReturn));
}

}  // namespace
}  // namespace zarvo::test
