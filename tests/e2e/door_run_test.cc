// SPDX-License-Identifier: MIT
// The real door through pseudo-terminals: the local screen and keyboard on
// one, the caller's serial line on another.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

const std::string& kReturn = kReturnMessage;
const std::string kAbort = "Processing has been aborted by SYSOP\r\n";

TEST(DoorE2E, LocalModeRunsOnTheTerminalAndEndsOnCtrlC) {
  NodeDir node("0");
  // No port setting, which a local run would leave unused and say so.
  DoorProcess::Options o;
  o.env = {{"ZARVO_COM1", ""}, {"ZARVO_COM2", ""}};
  DoorProcess door(node.dir, o);
  const termios before = door.startSettings();
  ASSERT_TRUE(door.WaitLocal("Press ENTER to continue "));
  EXPECT_EQ(door.local().rfind("CALLER ONE is answering a Zarvo Questionaire\r\n", 0), 0u);
  termios during;
  tcgetattr(door.localMaster(), &during);
  EXPECT_FALSE(during.c_lflag & ECHO);
  EXPECT_FALSE(during.c_oflag & OPOST);
  door.SendLocal("\x03");  // the terminal turns Ctrl-C into SIGINT
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.local().ends_with("Press ENTER to continue " + kAbort + kReturn));
  termios after;
  tcgetattr(door.localMaster(), &after);
  EXPECT_TRUE(SameTerminalSettings(before, after));
  EXPECT_EQ(node.dir.Read("zarvo.dat"), "");
}

TEST(DoorE2E, LocalModeKeysArriveAsAPcKeyboardGivesThem) {
  NodeDir node("0", ":\r\n", "45");
  DoorProcess door(node.dir, {});
  ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n"));
  // Backspace (DEL) erases, a cursor key gives nothing, Enter is CR.
  door.SendLocal("abx\x7f\x1b[Ac\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(node.dir.Read("ZARVO.ANS").ends_with("1.     abc\r\n"));
  EXPECT_TRUE(door.local().ends_with("abx\b \bc\r\n" + kReturn));
}

TEST(DoorE2E, EscapeSequencesAreDroppedWholeOnBothKeyboards) {
  const struct {
    const char* name;
    std::string keys;
    std::string answer;
  } cases[] = {
      {"ESC O with parameters", "B\x1bO2Po\x1bO1;2Pb\x1bO5A\r", "Bob"},
      {"F1 as ESC O P and F5 as ESC [ 1 5 ~", "Bo\x1bOP\x1b[15~b\r", "Bob"},
      {"the Linux console's ESC [ [ A", "B\x1b[[Aob\r", "Bob"},
      {"Enter after an unfinished sequence", "Bo\x1b[1\r", "Bo"},
      {"Enter after unfinished ESC O parameters", "Bo\x1bO5\r", "Bo"},
  };
  for (const bool local : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (local ? ", local keyboard" : ", remote line"));
      NodeDir node(local ? "0" : "2400", ":\r\n");
      DoorProcess::Options o;
      o.remotePty = !local;
      DoorProcess door(node.dir, o);
      ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n"));
      if (local) {
        door.SendLocal(c.keys);
      } else {
        ASSERT_TRUE(door.WaitRemote("terminates ZARVO...\r\n"));
        door.SendRemote(c.keys);
      }
      EXPECT_EQ(door.Wait(), 0);
      EXPECT_EQ(node.Answers(), "1.     " + c.answer + "\r\n");
      EXPECT_TRUE(door.local().ends_with(c.answer + "\r\n" + kReturn)) << door.local();
    }
  }
}

TEST(DoorE2E, RemoteCallerSeesTheDoorAndTheSysopSeesItToo) {
  NodeDir node("2400", " Your name?\r\n!\r\n", "45");
  DoorProcess::Options o;
  o.remotePty = true;
  o.args = {"/d"};
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Your name?\r\n"));
  door.SendLocal("xyz");  // the sysop's keys do not echo while a caller is on
  door.SendRemote("Bob\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.remote().ends_with(
      "Pressing ^C (Control C at the same time) terminates ZARVO...\r\nYour name?\r\nBob\r\n" +
      kReturn));
  EXPECT_TRUE(door.local().ends_with("Your name?\r\nBob\r\n" + kReturn));
  EXPECT_EQ(door.local().find("xyz"), std::string::npos);
  EXPECT_EQ(door.local().find("Pressing ^C"), std::string::npos);
  EXPECT_TRUE(node.dir.Read("ZARVO.ANS").ends_with("\r\n1.     Bob\r\n"));
  EXPECT_TRUE(node.dir.Read("zarvo.dat").ends_with("CALLER ONE\r\n"));
}

TEST(DoorE2E, HangUpWhileWaitingShowsTheInputFailureLines) {
  NodeDir node("2400", "!\r\n", "45");
  DoorProcess::Options o;
  o.remotePty = true;
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n"));
  door.SendRemote("Bo");
  ASSERT_TRUE(door.WaitLocal("successfully\r\nBo"));
  door.HangUp();
  EXPECT_EQ(door.Wait(), 2);
  EXPECT_TRUE(door.local().ends_with("Bo\r\n"
                                     "An error has occurred while waiting for input\r\n"
                                     "Probably cause is carrier has been lost\r\n"
                                     "Returning to Spitfire...\r\n"));
  EXPECT_TRUE(node.dir.Read("ZARVO.ANS").ends_with("\r\n1. \r\n"));
  EXPECT_EQ(node.dir.Read("zarvo.dat"), "");
}

TEST(DoorE2E, SigintFromKillAbortsRemoteRun) {
  NodeDir node;
  DoorProcess::Options o;
  o.remotePty = true;
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Press ENTER to continue "));
  door.Kill(SIGINT);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.remote().ends_with("Press ENTER to continue " + kAbort + kReturn));
  EXPECT_TRUE(door.local().ends_with("Press ENTER to continue " + kAbort + kReturn));
}

TEST(DoorE2E, HostSignalsRestoreTheTerminalAndEndAtOnce) {
  for (int signal : {SIGTERM, SIGHUP}) {
    NodeDir node("0");
    DoorProcess door(node.dir, {});
    const termios before = door.startSettings();
    ASSERT_TRUE(door.WaitLocal("Press ENTER to continue "));
    door.Kill(signal);
    EXPECT_EQ(door.Wait(), 128 + signal);
    EXPECT_EQ(door.local().find("Please Wait"), std::string::npos);
    termios after;
    tcgetattr(door.localMaster(), &after);
    EXPECT_TRUE(SameTerminalSettings(before, after)) << signal;
  }
}

TEST(DoorE2E, FailuresEndWithOneReportLineAndNothingForTheCaller) {
  struct Case {
    const char* name;
    std::function<void(ScratchDir&)> setUp;
    std::map<std::string, std::string> env;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"missing drop file", [](ScratchDir& d) { unlink((d.path() + "/SFDOORS.DAT").c_str()); },
       {}, "zarvo: cannot open SFDOORS.DAT: No such file or directory\r\n"},
      {"fifteen lines",
       [](ScratchDir& d) {
         std::string drop = d.Read("SFDOORS.DAT");
         d.Write("SFDOORS.DAT", drop.substr(0, drop.rfind("0\r\n")));
       },
       {}, "zarvo: SFDOORS.DAT has only 15 lines; 16 are needed\r\n"},
      {"no such port",
       [](ScratchDir& d) { d.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "9", "45", "F")); },
       {{"ZARVO_COM9", "/nonexistent/com9"}},
       "zarvo: cannot open COM9 (/nonexistent/com9): No such file or directory\r\n"},
      {"port text not a number",
       [](ScratchDir& d) { d.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "../x", "45", "F")); },
       {}, "zarvo: SFDOORS.DAT line 6: cannot open COM../x: no such port\r\n"},
      {"port text with a leading zero",
       [](ScratchDir& d) { d.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "01", "45", "F")); },
       {}, "zarvo: SFDOORS.DAT line 6: cannot open COM01: no such port\r\n"},
  };
  for (const auto& c : cases) {
    NodeDir node;
    c.setUp(node.dir);
    DoorProcess::Options o;
    o.env = c.env;
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(), 1) << c.name;
    EXPECT_TRUE(door.local().ends_with(c.report)) << c.name << ": " << door.local();
    EXPECT_EQ(door.local().find("Please Wait"), std::string::npos) << c.name;
  }
}

TEST(DoorE2E, SerialSpeedMustBeOneThePortSupports) {
  const struct {
    const char* baud;
    bool runs;
  } cases[] = {
      {"2400", true},  {"115200", true}, {"14400", true},     {"28800", true},
      {"33600", true}, {"0 ", false},    {"2400baud", false}, {"00", false},
  };
  for (const auto& c : cases) {
    NodeDir node(c.baud, "", "45");
    DoorProcess::Options o;
    o.remotePty = true;
    DoorProcess door(node.dir, o);
    if (c.runs) {
      EXPECT_EQ(door.Wait(), 0) << c.baud;
      EXPECT_TRUE(door.remote().ends_with(kReturn)) << c.baud;
    } else {
      EXPECT_EQ(door.Wait(), 1) << c.baud;
      EXPECT_NE(door.local().find(": speed \"" + std::string(c.baud) + "\" is not supported\r\n"),
                std::string::npos)
          << c.baud << ": " << door.local();
      EXPECT_EQ(door.remote(), "") << c.baud;
    }
  }
}

TEST(DoorE2E, FileNamesAreFoundWhateverTheirCase) {
  NodeDir node("0", "", "45");
  rename((node.dir.path() + "/SFDOORS.DAT").c_str(), (node.dir.path() + "/sfdoors.dat").c_str());
  node.dir.Write("zarvo.que", "!\r\n");
  unlink((node.dir.path() + "/ZARVO.QUE").c_str());
  DoorProcess door(node.dir, {});
  ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n"));
  door.SendLocal("ok\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(node.dir.Read("ZARVO.ANS").ends_with("1.     ok\r\n"));
}

// With the clock sped up twenty times, a minute passes in three seconds:
// the 30 s margins below are then 1.5 s of real time on a busy machine.
DoorProcess::Options FastClock(const std::string& start, bool remote) {
  DoorProcess::Options o;
  o.remotePty = remote;
  o.wrapper = FakeClock(start + " x20");
  return o;
}

TEST(DoorE2E, CallerWhoSitsAtAPauseIsWarnedThenTimedOut) {
  // 150 s: every check falls 30 s from a threshold, far more than the sped-up
  // clock's jitter.
  NodeDir node("2400", ";\r\n", "2.5");
  DoorProcess door(node.dir, FastClock("+0", true));
  EXPECT_EQ(door.Wait(30), 0);
  const std::string warn2 = "Warning... You have less than 2 minutes logon time\r\n";
  EXPECT_TRUE(door.remote().ends_with(
      "Press ENTER to continue "
      "\r\n" + warn2 +
      "\r\n" + warn2 + "\r\nWarning... You have LESS than 1 minute logon time\r\n"
      "\r\nYou have used up all your logon time\r\nThis questionaire is being interrupted...\r\n" +
      kReturn));
  EXPECT_TRUE(door.local().ends_with(
      "\r\n\r\nWarning... You have less than 1 minutes logon time\r\n"
      "\r\nYou have used up all your logon time\r\nThis questionaire is being interrupted..\r\n" +
      kReturn));
  EXPECT_EQ(node.dir.Read("zarvo.dat"), "");
}

TEST(DoorE2E, RunThatCrossesMidnightStillTimesOut) {
  NodeDir node("2400", "T\r\n;\r\n", "2");
  DoorProcess door(node.dir, FastClock("@2026-12-23 23:59:00", true));
  EXPECT_EQ(door.Wait(30), 0);
  EXPECT_NE(door.remote().find("Time left for ZARVO execution: 2  minutes\r\n"), std::string::npos);
  EXPECT_TRUE(door.remote().ends_with("This questionaire is being interrupted...\r\n" + kReturn));
  // Written before midnight, though the door may take a while to start.
  EXPECT_TRUE(node.dir.Read("ZARVO.ANS").find("CALLER ONE 12-23-2026 23:59:") !=
              std::string::npos);
}

}  // namespace
}  // namespace zarvo::test
