// SPDX-License-Identifier: MIT
// Faults at every point of a whole questionnaire on the simulated platform:
// the remote line lost at each read, each write to the answer file or the
// register failing, files that cannot be opened.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>
#include <regex>

#include "door_fixture.h"
#include "whole_questionnaire.h"

namespace zarvo::test {
namespace {

DoorFixture Questionnaire(const std::string& baud = "2400") {
  DoorFixture f(baud);
  f.Script(kScript);
  return f;
}

TEST(FaultInjection, TheWholeQuestionnaireRunsWithoutFaults) {
  DoorFixture f = Questionnaire();
  f.sim.Type(AllKeys());
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.sim.files["ZARVO.ANS"], kFullAnswers);
  EXPECT_EQ(f.sim.files["zarvo.dat"], kRecord);
}

TEST(FaultInjection, LineLostAtEveryReadKeepsExactlyTheFinishedLines) {
  const struct {
    const char* baud;
    int status;
  } modes[] = {{"2400", kExitRemoteLost}, {"0", kExitFailure}};
  for (const auto& mode : modes) {
    size_t k = 1;  // the read at which the remote line is lost
    for (const auto& piece : kPieces) {
      for (size_t i = 0; i < piece.keys.size(); ++i, ++k) {
        SCOPED_TRACE("baud " + std::string(mode.baud) + ", read " + std::to_string(k));
        DoorFixture f = Questionnaire(mode.baud);
        f.sim.Type(AllKeys().substr(0, k - 1)).HangUp();
        EXPECT_EQ(f.Run(), mode.status);
        EXPECT_EQ(f.sim.files["ZARVO.ANS"], piece.fileWhileReading);
        EXPECT_EQ(f.sim.files["zarvo.dat"], "");
        EXPECT_EQ(f.sim.Remote().find("Please Wait"), std::string::npos);
        if (mode.status == kExitRemoteLost) {
          EXPECT_TRUE(f.sim.Local().ends_with(kInputFailure));
          EXPECT_EQ(f.sim.report, "");
        } else {
          EXPECT_EQ(f.sim.Local().find("Please Wait"), std::string::npos);
          EXPECT_EQ(f.sim.report, "cannot read the local keyboard: Input/output error");
        }
      }
    }
  }
}

/// The writes a fault-free run makes to one file, in order.
std::vector<std::string> WritesTo(const std::string& name) {
  DoorFixture f = Questionnaire();
  f.sim.Type(AllKeys());
  f.Run();
  std::vector<std::string> writes;
  for (const auto& w : f.sim.transcript)
    if (w.channel == name) writes.push_back(w.bytes);
  return writes;
}

TEST(FaultInjection, EveryFailedWriteIsReportedAndKeepsTheEarlierLines) {
  const struct {
    std::string file;
    int status;
    std::string localMessage;  // on the screen through the door
    std::string report;        // the platform's failure report
  } files[] = {
      {"ZARVO.ANS", kExitFileFailure, "ZARVO.ANS cannot be written: No space left on device\r\n", ""},
      {"zarvo.dat", kExitFailure, "", "cannot write zarvo.dat: No space left on device"},
  };
  for (const auto& c : files) {
    const std::vector<std::string> writes = WritesTo(c.file);
    ASSERT_FALSE(writes.empty()) << c.file;
    for (size_t k = 1; k <= writes.size(); ++k) {
      SCOPED_TRACE(c.file + " write " + std::to_string(k));
      DoorFixture f = Questionnaire();
      f.sim.Type(AllKeys());
      f.sim.failAppend[c.file] = static_cast<int>(k);
      EXPECT_EQ(f.Run(), c.status);
      std::string earlier;
      for (size_t i = 0; i + 1 < k; ++i) earlier += writes[i];
      EXPECT_EQ(f.sim.files[c.file], earlier);
      EXPECT_EQ(f.sim.report, c.report);
      if (!c.localMessage.empty()) {
        EXPECT_TRUE(f.sim.Local().ends_with(c.localMessage + kReturn));
      }
      EXPECT_EQ(f.sim.files["zarvo.dat"], "");
      // Nothing is written to the answer file after the failed write.
      if (c.file == "zarvo.dat") {
        EXPECT_EQ(f.sim.files["ZARVO.ANS"], kFullAnswers);
      }
    }
  }
}

TEST(FaultInjection, FilesThatCannotBeOpenedEndTheDoorAsTheirRulesSay) {
  const std::string opened = "Zarvo.que has been opened successfully\r\n";
  const struct {
    std::string file;
    std::string reason;
    int status;
    std::string localEnd;  // the last lines on the local screen
    std::string report;
  } cases[] = {
      {"ZARVO.QUE", "No such file or directory", kExitFileFailure,
       "ZARVO.QUE cannot be opened: No such file or directory\r\n" + kReturn, ""},
      {"ZARVO.QUE", "Permission denied", kExitFileFailure,
       "ZARVO.QUE cannot be opened: Permission denied\r\n" + kReturn, ""},
      {"ZARVO.QUE", "Is a directory", kExitFileFailure,
       "ZARVO.QUE cannot be opened: Is a directory\r\n" + kReturn, ""},
      {"ZARVO.ANS", "Permission denied", kExitFileFailure,
       opened + "ZARVO.ANS cannot be written: Permission denied\r\n" + kReturn, ""},
      {"ZARVO.ANS", "Is a directory", kExitFileFailure,
       opened + "ZARVO.ANS cannot be written: Is a directory\r\n" + kReturn, ""},
      {"zarvo.dat", "Permission denied", kExitFailure, "",
       "cannot open zarvo.dat: Permission denied"},
      {"zarvo.dat", "Is a directory", kExitFailure, "", "cannot open zarvo.dat: Is a directory"},
  };
  for (const auto& c : cases) {
    for (const char* tail : {"", "/O /D"}) {
      SCOPED_TRACE(c.file + ": " + c.reason + ", switches '" + tail + "'");
      DoorFixture f = Questionnaire();
      f.sim.Type(AllKeys());
      if (c.reason == "No such file or directory") f.sim.files.erase(c.file);
      else f.sim.openErrors[c.file] = c.reason;
      EXPECT_EQ(f.Run(tail), c.status);
      EXPECT_EQ(f.sim.report, c.report);
      if (!c.localEnd.empty()) {
        EXPECT_TRUE(f.sim.Local().ends_with(c.localEnd)) << f.sim.Local();
      } else {
        EXPECT_EQ(f.sim.Local().find("Please Wait"), std::string::npos);
      }
      EXPECT_EQ(f.sim.files["ZARVO.ANS"], "");
      EXPECT_EQ(f.sim.files["zarvo.dat"], "");
      // A register that cannot be opened stops the door before the banner.
      if (c.file == "zarvo.dat") {
        EXPECT_EQ(f.sim.Remote(), "");
      }
    }
  }
}


// The real door. Files are set up in a scratch node; the door runs in local
// mode, so no remote line is needed for the file faults.

}  // namespace
}  // namespace zarvo::test
