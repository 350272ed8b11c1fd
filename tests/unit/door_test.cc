// SPDX-License-Identifier: MIT
// The door frame on the simulated platform: start-up order, switches and
// every exit path.
#include <gtest/gtest.h>

#include <csignal>

#include "door_fixture.h"

namespace zarvo::test {
namespace {

const std::string kStatusLine = "CALLER ONE is answering a Zarvo Questionaire\r\n";

TEST(DoorMain, NormalEndRemoteWritesEveryStageInOrder) {
  DoorFixture f;
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.sim.Remote(), PlainBannerBytes() + kCtrlCNotice + kReturn);
  EXPECT_EQ(f.sim.Local(), kStatusLine + PlainBannerBytes() + kOpenedNotices + kReturn);
  EXPECT_EQ(f.sim.remoteRequest.portText, "1");
  EXPECT_EQ(f.sim.remoteRequest.baudText, "2400");
  EXPECT_FALSE(f.sim.remoteRequest.localMode);
  EXPECT_EQ(f.sim.heldPort, 1);
  EXPECT_TRUE(f.sim.shutDown);
  EXPECT_EQ(f.sim.files["ZARVO.ANS"],
            " \r\n" + std::string(80, '-') + "\r\nCALLER ONE 05-17-2026 10:00:00\r\n");
  EXPECT_EQ(f.sim.files["zarvo.dat"], "05-17-202610:00:00CALLER ONE\r\n");
  // The return message goes to the local screen before the caller's.
  const auto& t = f.sim.transcript;
  ASSERT_GE(t.size(), 4u);
  EXPECT_EQ(t[t.size() - 4], (Write{kLocal, " \r\n"}));
  EXPECT_EQ(t[t.size() - 1],
            (Write{kRemote, "Please Wait - Zarvo is returning to the Bulletin Board\r\n"}));
}

TEST(DoorMain, LocalModeSendsNothingToTheLine) {
  DoorFixture f("0", "1");
  f.Script({"Hello", ";"});
  f.sim.Type("\r");
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.sim.Remote(), "");
  EXPECT_TRUE(f.sim.remoteRequest.localMode);
  EXPECT_EQ(f.sim.Local(), kStatusLine + PlainBannerBytes() + kOpenedNotices +
                               "ello\r\nPress ENTER to continue  \r\n" + kReturn);
  // Port "1" still has its modem lines held in local mode.
  EXPECT_EQ(f.sim.heldPort, 1);
}

TEST(DoorMain, ModemLinesAreHeldForPortsOneAndTwoOnly) {
  const struct {
    const char* baud;
    const char* port;
    int held;
  } cases[] = {
      {"2400", "1", 1}, {"2400", "2", 2}, {"2400", "3", 0},
      {"2400", "01", 0}, {"0", "2", 2},   {"0", "0", 0},
  };
  for (const auto& c : cases) {
    DoorFixture f(c.baud, c.port);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.sim.heldPort, c.held) << c.baud << " " << c.port;
  }
}

TEST(DoorMain, OnlyTheExactBaudTextZeroIsLocalMode) {
  for (const char* baud : {"00", " 0", "0 ", "O"}) {
    DoorFixture f(baud);
    f.Run();
    EXPECT_FALSE(f.sim.remoteRequest.localMode) << baud;
    EXPECT_EQ(f.sim.remoteRequest.baudText, baud);
  }
}

TEST(DoorMain, SwitchesAreSubstringsOfTheUpperCasedTail) {
  const RunFacts facts = CommandTailFacts("/noindentx /debug");
  EXPECT_TRUE(facts.HasSwitch("/NOINDENT"));
  EXPECT_TRUE(facts.HasSwitch("/D"));
  EXPECT_FALSE(facts.HasSwitch("/O"));
  EXPECT_TRUE(facts.switches.noIndent && facts.switches.onceADay);
  EXPECT_FALSE(facts.switches.onceOnly || facts.switches.noNumbers);
  const RunFacts once = CommandTailFacts("/Once");
  EXPECT_TRUE(once.HasSwitch("/O"));
  EXPECT_FALSE(once.HasSwitch("/NONUM"));
  EXPECT_TRUE(once.switches.onceOnly);
  EXPECT_FALSE(once.switches.onceADay || once.switches.noIndent || once.switches.noNumbers);
  char arg0[] = "zarvo", arg1[] = "/NO", arg2[] = "NUM";
  char* argv[] = {arg0, arg1, arg2};
  // Arguments are joined by single spaces, so a switch split over two of
  // them does not count.
  EXPECT_EQ(JoinArguments(3, argv), "/NO NUM");
}

TEST(DoorMain, NoIndentSwitchEmptiesTheAnswerIndent) {
  for (const auto& [tail, line] : std::vector<std::pair<std::string, std::string>>{
           {"", "1.     yes\r\n"}, {"/noindent", "1. yes\r\n"}, {"x/NOINDENTX", "1. yes\r\n"}}) {
    DoorFixture f;
    f.Script({":"});
    f.sim.Type("yes\r");
    EXPECT_EQ(f.Run(tail), 0);
    EXPECT_TRUE(f.sim.files["ZARVO.ANS"].ends_with(line)) << tail;
  }
}

TEST(SysopAbort, DuringTheBannerStopsItHalfDrawn) {
  DoorFixture f;
  int remoteWrites = 0;
  f.sim.onWrite = [&](const Write& w) {
    if (w.channel == kRemote && ++remoteWrites == 3) f.sim.PressSysopKeyNow();
  };
  EXPECT_EQ(f.Run(), 0);
  std::string firstRows;
  for (int i = 0; i < 3; ++i) firstRows += PlainBanner()[i] + "\r\n";
  const std::string abort = "Processing has been aborted by SYSOP\r\n";
  EXPECT_EQ(f.sim.Remote(), firstRows + abort + kReturn);
  EXPECT_EQ(f.sim.Local(), kStatusLine + abort + kReturn);
  // Remote first for the abort line; local first for the return message.
  const auto& t = f.sim.transcript;
  ASSERT_GE(t.size(), 6u);
  EXPECT_EQ(t[t.size() - 6], (Write{kRemote, abort}));
  EXPECT_EQ(t[t.size() - 5], (Write{kLocal, abort}));
  EXPECT_EQ(t[t.size() - 4], (Write{kLocal, " \r\n"}));
  EXPECT_FALSE(f.sim.files.contains("ZARVO.ANS"));
  EXPECT_EQ(f.sim.files["zarvo.dat"], "");
  EXPECT_EQ(f.sim.heldPort, 1);
}

TEST(SysopAbort, EndsTheDoorWhileTheCallerIsIdle) {
  for (const char* baud : {"2400", "0"}) {
    DoorFixture f(baud);
    f.Script({":"});
    f.sim.Type("ab").Idle(5).SysopKey().Type("c\r");
    EXPECT_EQ(f.Run(), 0);
    const std::string abort = "Processing has been aborted by SYSOP\r\n";
    EXPECT_TRUE(f.sim.Local().ends_with("ab" + abort + kReturn)) << baud;
    EXPECT_EQ(f.sim.Remote(),
              std::string(baud) == "0" ? "" : PlainBannerBytes() + kCtrlCNotice + "ab" + abort + kReturn);
    // The line being typed is lost; the number ends the file's last line alone.
    EXPECT_TRUE(f.sim.files["ZARVO.ANS"].ends_with("\r\n1. \r\n")) << baud;
    EXPECT_EQ(f.sim.files["zarvo.dat"], "");
  }
}

TEST(InputFailure, RemoteLineLostShowsThreeLocalLines) {
  DoorFixture f;
  f.Script({"!Y N"});
  f.sim.Type("Y").HangUp();
  EXPECT_EQ(f.Run(), kExitRemoteLost);
  EXPECT_EQ(f.sim.Remote(), PlainBannerBytes() + kCtrlCNotice + "Y");
  EXPECT_TRUE(f.sim.Local().ends_with(
      "Y\r\n"
      "An error has occurred while waiting for input\r\n"
      "Probably cause is carrier has been lost\r\n"
      "Returning to Spitfire...\r\n"));
  EXPECT_FALSE(f.sim.remoteClosed);  // no return message, no modem hold
  EXPECT_TRUE(f.sim.files["ZARVO.ANS"].ends_with("\r\n1. \r\n"));
  EXPECT_EQ(f.sim.files["zarvo.dat"], "");
}

TEST(InputFailure, LocalModeGivesThePlatformReport) {
  DoorFixture f("0");
  f.Script({";"});
  f.sim.HangUp();
  EXPECT_EQ(f.Run(), kExitFailure);
  EXPECT_EQ(f.sim.report, "cannot read the local keyboard: Input/output error");
  EXPECT_TRUE(f.sim.Local().ends_with("Press ENTER to continue "));
  EXPECT_EQ(f.sim.files["zarvo.dat"], "");
}

TEST(Failures, EndTheDoorWithAReportAndNoMessageOfItsOwn) {
  struct Case {
    const char* name;
    std::function<void(SimPlatform&)> setUp;
    std::string report;
    std::string local;  // what the local screen shows before the end
  };
  const std::vector<Case> cases = {
      {"missing drop file", [](SimPlatform& s) { s.files.erase("SFDOORS.DAT"); },
       "cannot open SFDOORS.DAT: No such file or directory", ""},
      {"fifteen lines",
       [](SimPlatform& s) {
         std::string d = s.files["SFDOORS.DAT"];
         d.resize(d.rfind("0\r\n"));
         s.files["SFDOORS.DAT"] = d;
       },
       "SFDOORS.DAT has only 15 lines; 16 are needed", ""},
      {"deadline out of range",
       [](SimPlatform& s) { s.files["SFDOORS.DAT"] = DropFile("X", "2400", "1", "99999999", "F"); },
       "SFDOORS.DAT: the logon time on line 7 is out of range", ""},
      {"no such port",
       [](SimPlatform& s) { s.remoteOpenError = "cannot open COM9 (/nonexistent/com9): No such file"; },
       "cannot open COM9 (/nonexistent/com9): No such file", kStatusLine},
      {"register cannot be created",
       [](SimPlatform& s) { s.openErrors["zarvo.dat"] = "Permission denied"; },
       "cannot open zarvo.dat: Permission denied", kStatusLine},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    c.setUp(f.sim);
    EXPECT_EQ(f.Run(), kExitFailure) << c.name;
    EXPECT_EQ(f.sim.report, c.report) << c.name;
    EXPECT_EQ(f.sim.Local(), c.local) << c.name;
    EXPECT_EQ(f.sim.Remote(), "") << c.name;
    EXPECT_TRUE(f.sim.shutDown) << c.name;
  }
}

TEST(Failures, DropFileTroubleComesBeforeAnythingIsArmed) {
  DoorFixture f;
  f.sim.files.erase("SFDOORS.DAT");
  f.Run();
  EXPECT_FALSE(f.sim.sysopArmed);
  EXPECT_FALSE(f.sim.remoteOpened);
}

TEST(Termination, HostSignalEndsAtOnceWithoutReturnMessage) {
  DoorFixture f;
  f.Script({"!", ";"});
  f.sim.Type("ok\r").Signal(SIGTERM);
  EXPECT_EQ(f.Run(), 128 + SIGTERM);
  EXPECT_EQ(f.sim.Local().find("Please Wait"), std::string::npos);
  EXPECT_TRUE(f.sim.files["ZARVO.ANS"].ends_with("1.     ok\r\n"));
  EXPECT_EQ(f.sim.files["zarvo.dat"], "");
  EXPECT_TRUE(f.sim.shutDown);
}

TEST(Termination, ASignalBeforeTheDropFileIsReadEndsTheRunBeforeAnythingOpens) {
  for (int signal : {SIGTERM, SIGHUP}) {
    DoorFixture f;
    f.Script({"!"});
    f.sim.SignalNow(signal);
    EXPECT_EQ(f.Run(), 128 + signal) << signal;
    EXPECT_EQ(f.sim.Local(), "") << signal;
    EXPECT_EQ(f.sim.Remote(), "") << signal;
    EXPECT_FALSE(f.sim.remoteOpened) << signal;
    EXPECT_FALSE(f.sim.sysopArmed) << signal;
    EXPECT_EQ(f.sim.files.count("ZARVO.ANS"), 0u) << signal;
    EXPECT_EQ(f.sim.files.count("zarvo.dat"), 0u) << signal;
    EXPECT_EQ(f.sim.report, "") << signal;
    EXPECT_TRUE(f.sim.shutDown) << signal;
  }
}

TEST(EventPoll, TheMinuteCheckRunsWhileTheDoorWaitsAtAPause) {
  DoorFixture f("2400", "1", "1");
  f.Script({";"});
  f.sim.Idle(61).Type("\r");
  EXPECT_EQ(f.Run(), 0);
  EXPECT_NE(f.sim.Local().find("Warning... You have less than 2 minutes"), std::string::npos);
  EXPECT_TRUE(f.sim.Local().ends_with("minutes logon time\r\n \r\n" + kReturn));
}

}  // namespace
}  // namespace zarvo::test

namespace zarvo::test {
namespace {

TEST(SysopAbort, ActsOnNoFurtherEventOnceBegun) {
  // A minute falls due and the key is pressed again while the abort line
  // goes out: neither is acted on.
  DoorFixture f("2400", "1", "1");
  f.Script({";"});
  f.sim.SysopKey();
  f.sim.onWrite = [&](const Write& w) {
    if (w.bytes == "Processing has been aborted by SYSOP\r\n" && w.channel == kRemote) {
      f.sim.clock += 120;
      f.sim.PressSysopKeyNow();
    }
  };
  EXPECT_EQ(f.Run(), 0);
  const std::string abort = "Processing has been aborted by SYSOP\r\n";
  EXPECT_TRUE(f.sim.Remote().ends_with("Press ENTER to continue " + abort + kReturn));
  EXPECT_TRUE(f.sim.Local().ends_with("Press ENTER to continue " + abort + kReturn));
}

TEST(KeyWait, ReadsTheClockOnceAKeyInAnAnswerLine) {
  // The wait's start, its poll and its time-out share one reading; with no
  // idle limit nothing in a line is timed and the clock is not read at all.
  for (const int idle : {0, 600}) {
    auto readings = [idle](int keys) {
      DoorFixture f;
      f.Script({";", " Your answer?", ":"});
      f.sim.idleLimitSeconds = idle;
      f.sim.Type("\r" + std::string(static_cast<size_t>(keys), 'a') + "\r");
      EXPECT_EQ(f.Run(), 0);
      EXPECT_NE(f.sim.files["ZARVO.ANS"].find(std::string(static_cast<size_t>(keys), 'a')),
                std::string::npos);
      return f.sim.clockReadings;
    };
    EXPECT_EQ(readings(40) - readings(10), idle ? 30 : 0) << "idle limit " << idle;
  }
}

}  // namespace
}  // namespace zarvo::test
