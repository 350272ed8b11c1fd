// SPDX-License-Identifier: MIT
// Playing the question script: every line type, the question numbers, the
// end of the script and the failures of its two files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "questionnaire_fixture.h"

namespace zarvo::test {
namespace {

const std::string kTimeLeft45 = "Time left for ZARVO execution: 45  minutes\r\n";
const std::string kPause = "Press ENTER to continue ";

struct LineCase {
  const char* name;
  std::string graphics;
  std::vector<std::string> script;
  std::string keys;
  std::string screen;   // what both screens show (remote and local alike)
  std::string answers;  // ZARVO.ANS after the header
};

TEST(PlayScript, EveryLineTypeActsOnBothScreensAndTheFile) {
  const std::vector<LineCase> cases = {
      {"empty line", "FALSE", {""}, "", " \r\n", ""},
      {"one space is empty display text", "FALSE", {" "}, "", "\r\n", ""},
      {"display text drops its first character", "FALSE", {"Hello", "xWorld "}, "",
       "ello\r\nWorld \r\n", ""},
      {"lower-case type letters are display text", "FALSE",
       {"gColour", "nPlain", "eEssay", "cClear", "tTime"}, "",
       "Colour\r\nPlain\r\nEssay\r\nClear\r\nTime\r\n", ""},
      {"display text goes out unchanged", "FALSE", {"x\x1b[1mBold\x07\xb3\t"}, "",
       "\x1b[1mBold\x07\xb3\t\r\n", ""},
      {"graphics line, TRUE", "TRUE", {"GColour", "G", "NPlain"}, "", "Colour\r\n\r\n", ""},
      {"plain line, FALSE", "FALSE", {"GColour", "NPlain", "N"}, "", "Plain\r\n\r\n", ""},
      {"graphics flag compared whole", "True", {"GColour", "NPlain"}, "", "", ""},
      {"graphics flag with a space", " TRUE", {"GColour", "NPlain"}, "", "", ""},
      {"graphics flag in small letters", "false", {"GColour", "NPlain"}, "", "", ""},
      {"clear screen ignores its text", "FALSE", {"C", "Cignored"}, "", "\f\r\n\f\r\n", ""},
      {"time left ignores its text", "FALSE", {"Tignored"}, "", kTimeLeft45, ""},
      {"note goes to the file only", "FALSE", {"@note", "@", "@ two  "}, "", "",
       "note \r\n \r\n two   \r\n"},
      {"required question does not show its list", "FALSE", {"!Y N"}, "y\r", "y\r\n",
       "1.     y\r\n"},
      {"required question without a list", "FALSE", {"!"}, "\rz\r", "z\r\n", "1.     z\r\n"},
      {"optional question takes an empty answer", "FALSE", {":"}, "\r", "\r\n", "1.     \r\n"},
      {"essay ignores its text", "FALSE", {"EWrite!"}, "ab\r\r", "ab\r\n\r\n",
       "1.     ab\r\n    \r\n"},
  };
  for (const auto& c : cases) {
    ScriptFixture f("2400", c.graphics);
    f.Script(c.script);
    f.sim.Type(c.keys);
    EXPECT_EQ(f.Run(), 0) << c.name;
    EXPECT_EQ(f.Remote(), c.screen + kReturn) << c.name;
    EXPECT_EQ(f.Local(), c.screen + kReturn) << c.name;
    EXPECT_EQ(f.Answers(), c.answers) << c.name;
    EXPECT_TRUE(f.Register().ends_with("CALLER ONE\r\n")) << c.name;
  }
}

TEST(PlayScript, PlainModeSendsNoMovementAndNoClearScreen) {
  // The essay's row is cut in the file as on any screen; the screens get
  // the echo alone, each character once and in order.
  const std::string a74(74, 'a');
  const std::string keys = "y\r" + a74 + " bcdefgh\r\r";
  for (bool plain : {false, true}) {
    ScriptFixture f;
    f.sim.callerScreen.plain = plain;
    f.Script({" Hi", "C", "!Y N", "T", "E"});
    f.sim.Type(keys);
    EXPECT_EQ(f.Run(), 0);
    const std::string essay =
        plain ? a74 + " bcdefgh" : a74 + " bcdef" + std::string(5, '\b') + "      bcdefgh";
    const std::string shown = std::string("Hi\r\n") + (plain ? "" : "\f") + "\r\ny\r\n" +
                              "Time left for ZARVO execution: 45  minutes\r\n" + essay +
                              "\r\n\r\n";
    EXPECT_EQ(f.Remote(), shown + kReturn) << plain;
    EXPECT_EQ(f.Local(), shown + kReturn) << plain;
    EXPECT_EQ(f.Answers(), "1.     y\r\n2.     " + a74 + " \r\n    bcdefgh\r\n    \r\n") << plain;
  }
}

TEST(PlayScript, DisplayLinesGoToTheCallerFirstAndNotInLocalMode) {
  for (const char* baud : {"2400", "0"}) {
    ScriptFixture f(baud);
    f.Script({"", " Hi", "C"});
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.Remote(), std::string(baud) == "0" ? "" : " \r\nHi\r\n\f\r\n" + kReturn);
    EXPECT_EQ(f.Local(), " \r\nHi\r\n\f\r\n" + kReturn);
    const auto& t = f.sim.transcript;
    auto hi = std::find(t.begin(), t.end(), Write{kLocal, "Hi\r\n"});
    ASSERT_NE(hi, t.end());
    if (std::string(baud) != "0") {
      EXPECT_EQ(*(hi - 1), (Write{kRemote, "Hi\r\n"}));
    }
  }
}

// The script of the worked example, read with the graphics flag FALSE by a
// caller who answers maybe, then Y, and writes a one-line essay.
const std::vector<std::string> kExampleScript = {
    "C",
    " Do you own a modem? (Y N)",
    "!Y N",
    "@end of modem question",
    "GThis line is for colour terminals.",
    "NThis line is for plain terminals.",
    ";",
    " Tell us about your system; end with an empty line.",
    "E",
    "T",
};
const std::string kExampleKeys = "maybe\rY\r\rMy system is a 286.\r\r";

TEST(PlayScript, WorkedExampleOnBothScreens) {
  ScriptFixture f;
  f.Script(kExampleScript);
  f.sim.Type(kExampleKeys);
  EXPECT_EQ(f.Run(), 0);
  const std::string before =
      "\f\r\n"
      "Do you own a modem? (Y N)\r\n"
      "maybe\r\n"
      "Invalid Response - Valid responses are: Y N\r\n"
      "Y\r\n"
      "This line is for plain terminals.\r\n"
      "Press ENTER to continue ";
  const std::string after =
      "Tell us about your system; end with an empty line.\r\n"
      "My system is a 286.\r\n"
      "\r\n" +
      kTimeLeft45;
  EXPECT_EQ(f.Remote(), before + after + kReturn);
  EXPECT_EQ(f.Local(), before + " \r\n" + after + kReturn);
}

TEST(AnswerFile, WorkedExampleBlockWithAndWithoutSwitches) {
  const std::string head =
      " \r\n" + std::string(80, '-') + "\r\nCALLER ONE 05-17-2026 21:04:33\r\n";
  const struct {
    const char* tail;
    std::string block;  // lines 4 to 8
  } cases[] = {
      {"",
       "1.     maybe\r\n    Y\r\nend of modem question \r\n2.     My system is a 286.\r\n    \r\n"},
      {"/NOINDENT", "1. maybe\r\nY\r\nend of modem question \r\n2. My system is a 286.\r\n\r\n"},
      {"/NOINDENT /NONUM", "maybe\r\nY\r\nend of modem question \r\nMy system is a 286.\r\n\r\n"},
      {"/nonum",
       "    maybe\r\n    Y\r\nend of modem question \r\n    My system is a 286.\r\n    \r\n"},
  };
  for (const auto& c : cases) {
    ScriptFixture f;
    f.sim.clock = 21 * 3600 + 4 * 60 + 33.2;
    f.Script(kExampleScript);
    f.sim.Type(kExampleKeys);
    EXPECT_EQ(f.Run(c.tail), 0) << c.tail;
    EXPECT_EQ(f.sim.files["ZARVO.ANS"], head + c.block) << c.tail;
  }
}

TEST(AnswerFile, BlocksAreAppendedToWhatIsThere) {
  ScriptFixture f;
  f.sim.files["ZARVO.ANS"] = "earlier\r\n1. ";
  f.Script({"@n"});
  EXPECT_EQ(f.Run(), 0);
  // A number left alone by an earlier run is completed by the header's
  // first line.
  EXPECT_EQ(f.sim.files["ZARVO.ANS"], "earlier\r\n1. " + kHeader + "n \r\n");
}

TEST(NumberQuestion, CountsQuestionsAndEssaysInScriptOrder) {
  std::vector<std::string> script = {"!", "@note", ":", ";", "E", "C", "T", " text", "!"};
  for (int i = 0; i < 8; ++i) script.push_back(":");
  ScriptFixture f;
  f.Script(script);
  f.sim.Type("a\r\r\r\rb\r" + std::string(8, '\r'));
  EXPECT_EQ(f.Run(), 0);
  std::string expected = "1.     a\r\nnote \r\n2.     \r\n3.     \r\n4.     b\r\n";
  for (int n = 5; n <= 12; ++n) expected += std::to_string(n) + ".     \r\n";
  EXPECT_EQ(f.Answers(), expected);
}

TEST(PlayScript, EndsAtCtrlZAndReadsLinesEndedByLfAlone) {
  const struct {
    const char* name;
    std::string script;
    std::string screen;
  } cases[] = {
      {"empty script", "", ""},
      {"Ctrl-Z on a line of its own", "AOne\r\n\x1a\r\nATwo\r\n", "One\r\n"},
      {"Ctrl-Z inside a line", "AOne\r\nATw\x1ao\r\nAThree\r\n", "One\r\nTw\r\n"},
      {"Ctrl-Z at the start", "\x1a\r\nAOne\r\n", ""},
      {"LF alone", "AOne\n\nATwo\n", "One\r\n \r\nTwo\r\n"},
      {"mixed line ends, last line without one", "AOne\r\nATwo\nAThree", "One\r\nTwo\r\nThree\r\n"},
  };
  for (const auto& c : cases) {
    ScriptFixture f;
    f.sim.files["ZARVO.QUE"] = c.script;
    EXPECT_EQ(f.Run(), 0) << c.name;
    EXPECT_EQ(f.Remote(), c.screen + kReturn) << c.name;
    EXPECT_EQ(f.Local(), c.screen + kReturn) << c.name;
    EXPECT_EQ(f.Answers(), "") << c.name;
    EXPECT_TRUE(f.Register().ends_with("CALLER ONE\r\n")) << c.name;
  }
}

TEST(OpenQuestionnaireFiles, ScriptThatCannotBeOpenedEndsTheDoorInOrder) {
  const struct {
    const char* name;
    std::function<void(SimPlatform&)> setUp;
    std::string reason;
  } cases[] = {
      {"missing", [](SimPlatform& s) { s.files.erase("ZARVO.QUE"); }, "No such file or directory"},
      {"no rights", [](SimPlatform& s) { s.openErrors["ZARVO.QUE"] = "Permission denied"; },
       "Permission denied"},
  };
  for (const auto& c : cases) {
    ScriptFixture f;
    c.setUp(f.sim);
    EXPECT_EQ(f.Run(), kExitFileFailure) << c.name;
    EXPECT_EQ(f.sim.Local(), "CALLER ONE is answering a Zarvo Questionaire\r\n" +
                                 PlainBannerBytes() + "ZARVO.QUE cannot be opened: " + c.reason +
                                 "\r\n" + kReturn)
        << c.name;
    EXPECT_EQ(f.Remote(), kReturn) << c.name;
    EXPECT_FALSE(f.sim.files.contains("ZARVO.ANS")) << c.name;
    EXPECT_EQ(f.Register(), "") << c.name;
    EXPECT_EQ(f.sim.report, "") << c.name;
  }
}

TEST(AnswerFile, AFailedWriteEndsTheDoorInOrderWhereItHappens) {
  const struct {
    const char* name;
    int failingAppend;           // 1: the header
    std::string screenBefore;    // the questionnaire's output before the message
    std::string file;            // ZARVO.ANS as left
  } cases[] = {
      {"header", 1, "", ""},
      {"first answer line", 2, "ok", kHeader},
      {"note", 3, "ok\r\n", kHeader + "1.     ok\r\n"},
      {"essay row", 4, "ok\r\n" + std::string(79, 'e') + " ", kHeader + "1.     ok\r\nn \r\n"},
  };
  for (const auto& c : cases) {
    ScriptFixture f;
    f.Script({"!", "@n", "E", "Not shown"});
    f.sim.failAppend["ZARVO.ANS"] = c.failingAppend;
    f.sim.Type("ok\r" + std::string(79, 'e') + " more\r\r");
    EXPECT_EQ(f.Run(), kExitFileFailure) << c.name;
    const std::string message = "ZARVO.ANS cannot be written: No space left on device\r\n";
    EXPECT_EQ(f.Local(), c.screenBefore + message + kReturn) << c.name;
    EXPECT_EQ(f.Remote(), c.screenBefore + kReturn) << c.name;
    EXPECT_EQ(f.sim.files["ZARVO.ANS"], c.file) << c.name;
    EXPECT_EQ(f.Register(), "") << c.name;
  }
}

TEST(AnswerFile, AnswerFileThatCannotBeOpenedEndsTheDoorInOrder) {
  ScriptFixture f;
  f.Script({"!"});
  f.sim.openErrors["ZARVO.ANS"] = "Permission denied";
  EXPECT_EQ(f.Run(), kExitFileFailure);
  EXPECT_TRUE(f.sim.Local().ends_with("Zarvo.que has been opened successfully\r\n"
                                      "ZARVO.ANS cannot be written: Permission denied\r\n" +
                                      kReturn));
  EXPECT_EQ(f.Register(), "");
}

std::vector<Write> AnswerWrites(const SimPlatform& sim) {
  std::vector<Write> writes;
  for (const auto& w : sim.transcript)
    if (w.channel == "ZARVO.ANS") writes.push_back(w);
  return writes;
}

TEST(AnswerFile, EveryLineIsOneWriteWithItsNumber) {
  ScriptFixture f;
  f.Script({"!Y N", "@n", "E"});
  f.sim.Type("x\rY\r" + std::string(74, 'a') + " bcdef\r\r");
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(AnswerWrites(f.sim),
            (std::vector<Write>{{"ZARVO.ANS", kHeader},
                                {"ZARVO.ANS", "1.     x\r\n"},
                                {"ZARVO.ANS", "    Y\r\n"},
                                {"ZARVO.ANS", "n \r\n"},
                                {"ZARVO.ANS", "2.     " + std::string(74, 'a') + " \r\n"},
                                {"ZARVO.ANS", "    bcdef\r\n"},
                                {"ZARVO.ANS", "    \r\n"}}));
}

TEST(AnswerFile, ANumberWithoutItsAnswerIsWrittenAloneOnTheWayOut) {
  const struct {
    const char* name;
    std::function<void(SimPlatform&)> keys;
    int status;
    const char* minutes = "45";
  } cases[] = {
      {"caller's Ctrl-C", [](SimPlatform& s) { s.Type("Y\rpar\x03"); }, 0},
      {"sysop's Ctrl-C", [](SimPlatform& s) { s.Type("Y\rpar").SysopKey(); }, 0},
      {"hang-up", [](SimPlatform& s) { s.Type("Y\rpar").HangUp(); }, kExitRemoteLost},
      // The time runs out while the second line waits; the refused Enter lets
      // the minute check end the door.
      {"time-out", [](SimPlatform& s) { s.Type("Y\r").Idle(200).Type("\r"); }, 0, "2"},
  };
  for (const auto& c : cases) {
    ScriptFixture f("2400", "FALSE", c.minutes);
    f.Script({"!Y N", "!"});
    c.keys(f.sim);
    EXPECT_EQ(f.Run(), c.status) << c.name;
    EXPECT_EQ(f.Answers(), "1.     Y\r\n2. \r\n") << c.name;
    // Written last, after everything on the screens, in one append: no other
    // node's line can land between the number and its line end.
    EXPECT_EQ(f.sim.transcript.back(), (Write{"ZARVO.ANS", "2. \r\n"})) << c.name;
    EXPECT_EQ(f.Register(), "") << c.name;
  }
  // A failure of that last write is not a clean end.
  {
    ScriptFixture f;
    f.Script({"!Y N", "!"});
    f.sim.failAppend["ZARVO.ANS"] = 3;
    f.sim.Type("Y\rpar\x03");
    EXPECT_EQ(f.Run(), kExitFileFailure);
    EXPECT_EQ(f.sim.report, "ZARVO.ANS cannot be written: No space left on device");
    EXPECT_EQ(f.Answers(), "1.     Y\r\n");
  }
  // With /NONUM there is nothing to write.
  ScriptFixture f;
  f.Script({":"});
  f.sim.Type("par\x03");
  EXPECT_EQ(f.Run("/NONUM"), 0);
  EXPECT_EQ(f.Answers(), "");
}

}  // namespace
}  // namespace zarvo::test
