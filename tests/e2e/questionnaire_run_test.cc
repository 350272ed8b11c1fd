// SPDX-License-Identifier: MIT
// The sample questionnaire through the real door and pseudo-terminals: the
// answer file, the screens, a hang-up and an answer file that cannot be
// written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

const std::string& kReturn = kReturnMessage;
const std::string kOpened = "zarvo.ans has been opened successfully\r\n";

std::string SampleScript() {
  std::ifstream in(std::string(ZARVO_SOURCE_DIR) + "/examples/ZARVO.QUE", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}


const std::string kSampleKeys = "maybe\ry\r2400\rblue\r\rMy system is a 286.\r\r";
const std::string kSampleAnswers =
    "1.     maybe\r\n"
    "    y\r\n"
    "end of modem question \r\n"
    "2.     2400\r\n"
    "3.     blue\r\n"
    "4.     My system is a 286.\r\n"
    "    \r\n";

/// What the sample shows, with the pause's line end for the local screen.
std::string SampleScreen(const std::string& afterPause) {
  return "\f\r\n"
         "Welcome to the board's questionnaire.\r\n"
         " \r\n"
         "Your terminal shows plain text.\r\n"
         "Time left for ZARVO execution: 45  minutes\r\n"
         "Do you own a modem? (Y N)\r\n"
         "maybe\r\n"
         "Invalid Response - Valid responses are: Y N\r\n"
         "y\r\n"
         "What speed is it? (300 1200 2400 9600)\r\n"
         "2400\r\n"
         "Your favourite colour? (any answer)\r\n"
         "blue\r\n"
         "Press ENTER to continue " +
         afterPause +
         "\f\r\n"
         "Tell us about your system; end with an empty line.\r\n"
         "My system is a 286.\r\n"
         "\r\n"
         "Thank you for answering.\r\n" +
         kReturn;
}

TEST(QuestionnaireE2E, SampleInLocalMode) {
  NodeDir node("0", SampleScript());
  DoorProcess door(node.dir, {});
  ASSERT_TRUE(door.WaitLocal(kOpened));
  door.SendLocal(kSampleKeys);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(node.Answers(), kSampleAnswers);
  const std::string local = door.local();
  EXPECT_EQ(local.substr(local.find(kOpened) + kOpened.size()), SampleScreen(" \r\n"));
  EXPECT_TRUE(node.Registered());
}

TEST(QuestionnaireE2E, SampleInRemoteMode) {
  NodeDir node("2400", SampleScript());
  DoorProcess::Options o;
  o.remotePty = true;
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitLocal(kOpened));
  door.SendRemote(kSampleKeys);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(node.Answers(), kSampleAnswers);
  const std::string notice = "Pressing ^C (Control C at the same time) terminates ZARVO...\r\n";
  const std::string remote = door.remote();
  ASSERT_NE(remote.find(notice), std::string::npos) << remote;
  EXPECT_EQ(remote.substr(remote.find(notice) + notice.size()), SampleScreen(""));
  const std::string local = door.local();
  EXPECT_EQ(local.substr(local.find(kOpened) + kOpened.size()), SampleScreen(" \r\n"));
  EXPECT_TRUE(node.Registered());
}

TEST(QuestionnaireE2E, TheCallersTerminalSettingsAtTheirDefaultsChangeNoByte) {
  // The sample, whole screens from the first byte, with the settings for the
  // caller's terminal unset, empty, and set to what unset means.
  const std::vector<std::map<std::string, std::string>> variants = {
      {},
      {{"ZARVO_SCREEN", ""}, {"ZARVO_PLAIN", ""}, {"ZARVO_LETTERS", ""}},
      {{"ZARVO_SCREEN", "80x25"}, {"ZARVO_PLAIN", "off"}, {"ZARVO_LETTERS", "ascii"},
       {"ZARVO_PROBE_MS", "1000"}},
  };
  for (const char* baud : {"2400", "0"}) {
    std::string remote0, local0;
    for (const auto& env : variants) {
      SCOPED_TRACE(baud + testing::PrintToString(env));
      NodeDir node(baud, SampleScript());
      DoorProcess::Options o;
      o.remotePty = std::string(baud) != "0";
      o.env = env;
      DoorProcess door(node.dir, o);
      ASSERT_TRUE(door.WaitLocal(kOpened));
      if (o.remotePty) door.SendRemote(kSampleKeys);
      else door.SendLocal(kSampleKeys);
      EXPECT_EQ(door.Wait(), 0);
      EXPECT_EQ(node.Answers(), kSampleAnswers);
      const std::string local = door.local();
      EXPECT_EQ(local.substr(local.find(kOpened) + kOpened.size()), SampleScreen(" \r\n"));
      if (env.empty()) {
        remote0 = door.remote();
        local0 = local;
      } else {
        EXPECT_EQ(door.remote(), remote0);
        EXPECT_EQ(local, local0);
      }
    }
  }
}

TEST(QuestionnaireE2E, HangUpMidAnswerKeepsTheLinesWritten) {
  NodeDir node("2400", "!Y N\r\n:\r\n");
  DoorProcess::Options o;
  o.remotePty = true;
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitLocal(kOpened));
  door.SendRemote("Y\r");
  ASSERT_TRUE(door.WaitRemote("Y\r\n"));
  door.SendRemote("par");
  ASSERT_TRUE(door.WaitLocal("Y\r\npar"));
  door.HangUp();
  EXPECT_EQ(door.Wait(), 2);
  // The second question's number ends its line alone; nothing of its answer.
  EXPECT_EQ(node.Answers(), "1.     Y\r\n2. \r\n");
  EXPECT_FALSE(node.Registered());
}

TEST(QuestionnaireE2E, AnswerFileOnAFullDiskEndsTheDoor) {
  for (const char* baud : {"0", "2400"}) {
    NodeDir node(baud, "!\r\n");
    ASSERT_EQ(symlink("/dev/full", (node.dir.path() + "/ZARVO.ANS").c_str()), 0);
    DoorProcess::Options o;
    o.remotePty = std::string(baud) != "0";
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(), 3) << baud;
    EXPECT_TRUE(door.local().ends_with(kOpened +
                                       "ZARVO.ANS cannot be written: No space left on device\r\n" +
                                       kReturn))
        << baud << ": " << door.local();
    if (o.remotePty) {
      EXPECT_TRUE(door.remote().ends_with("terminates ZARVO...\r\n" + kReturn)) << door.remote();
    }
    EXPECT_FALSE(node.Registered()) << baud;
  }
}

}  // namespace
}  // namespace zarvo::test
