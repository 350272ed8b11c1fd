// SPDX-License-Identifier: MIT
// Holding answers against the script's list of valid responses, and the
// pause prompt.
#include <gtest/gtest.h>

#include <algorithm>

#include "questionnaire/pause_prompt.h"
#include "questionnaire_fixture.h"

namespace zarvo::test {
namespace {

std::string Invalid(const std::string& list) {
  return "Invalid Response - Valid responses are: " + list + "\r\n";
}

struct MatchCase {
  const char* list;
  const char* answer;  // as typed
  bool valid;
};

const MatchCase kMatchCases[] = {
    // The list Y N.
    {"Y N", "y", true},
    {"Y N", "  Y", true},
    {"Y N", "N ", true},
    {"Y N", "Y N", true},
    {"Y N", "YN", false},
    {"Y N", "YES", false},
    {"Y N", "", false},
    // Inner spaces stay; spaces alone trim to nothing.
    {"Y N", "Y  N", false},
    {"Y N", "   ", false},
    // Part of an entry is not an entry; neighbouring entries are.
    {"YES NO MAYBE", "ES", false},
    {"YES NO MAYBE", "no maybe", true},
    {"1 2 3 4 5", "3", true},
    {"1 2 3 4 5", "34", false},
    // Letters of the list are compared in capitals too.
    {"y n", "Y", true},
    {"y n", "y", true},
    // Commas do not separate entries.
    {"Y,N", "Y", false},
    {"Y,N", "N", false},
    {"Y,N", "y,n", true},
    // Two neighbouring spaces in the padded list let an empty answer in.
    {"Y  N", "", true},
    {" Y N", "", true},
    {"Y N ", "", true},
    {"Y  N", "  ", true},
};

TEST(ResponseValidator, PaddedCapitalSubstringDecides) {
  for (const auto& c : kMatchCases) {
    EXPECT_EQ(MatchesValidList(c.answer, c.list), c.valid) << c.list << " / " << c.answer;
  }
}

TEST(ResponseValidator, ARejectedAnswerIsAskedAgainAndStaysInTheFile) {
  // Through a whole run of an optional question: a rejected answer is
  // followed by the whole list typed back, which always matches.
  for (const auto& c : kMatchCases) {
    ScriptFixture f;
    f.Script({std::string(":") + c.list});
    const std::string answer = c.answer;
    f.sim.Type(answer + "\r");
    if (!c.valid) f.sim.Type(std::string(c.list) + "\r");
    EXPECT_EQ(f.Run(), 0) << c.list << " / " << c.answer;
    std::string screen = answer + "\r\n";
    std::string file = "1.     " + answer + "\r\n";
    if (!c.valid) {
      screen += Invalid(c.list) + c.list + "\r\n";
      file += "    " + std::string(c.list) + "\r\n";
    }
    EXPECT_EQ(f.Remote(), screen + kReturn) << c.list << " / " << c.answer;
    EXPECT_EQ(f.Local(), screen + kReturn) << c.list << " / " << c.answer;
    EXPECT_EQ(f.Answers(), file) << c.list << " / " << c.answer;
  }
}

TEST(ResponseValidator, EmptyListTakesAnyAnswer) {
  const struct {
    const char* line;
    const char* keys;
    const char* file;
  } cases[] = {
      {":", "\r", "1.     \r\n"},
      {"!", "   \r", "1.        \r\n"},
      {"!", "anything at all\r", "1.     anything at all\r\n"},
  };
  for (const auto& c : cases) {
    ScriptFixture f;
    f.Script({c.line});
    f.sim.Type(c.keys);
    EXPECT_EQ(f.Run(), 0) << c.keys;
    EXPECT_EQ(f.Local().find("Invalid Response"), std::string::npos) << c.keys;
    EXPECT_EQ(f.Answers(), c.file) << c.keys;
  }
}

TEST(ResponseValidator, EveryAttemptIsALineAndOnlyTheFirstIsNumbered) {
  for (const auto& [tail, file] : std::vector<std::pair<std::string, std::string>>{
           {"", "1.     maybe\r\n    yes\r\n    n\r\n2.     Y\r\n"},
           {"/NOINDENT", "1. maybe\r\nyes\r\nn\r\n2. Y\r\n"},
           {"/NONUM", "    maybe\r\n    yes\r\n    n\r\n    Y\r\n"}}) {
    ScriptFixture f;
    f.Script({"!Y N", "!y n"});
    f.sim.Type("maybe\ryes\rn\rY\r");
    EXPECT_EQ(f.Run(tail), 0) << tail;
    EXPECT_EQ(f.Answers(), file) << tail;
    EXPECT_EQ(f.Local(), "maybe\r\n" + Invalid("Y N") + "yes\r\n" + Invalid("Y N") +
                             "n\r\nY\r\n" + kReturn)
        << tail;
  }
}

TEST(ResponseValidator, InvalidResponseLineGoesToTheLocalScreenFirst) {
  for (const char* baud : {"2400", "0"}) {
    ScriptFixture f(baud);
    f.Script({"!Y N"});
    f.sim.Type("x\ry\r");
    EXPECT_EQ(f.Run(), 0);
    std::vector<Write> screens;
    for (const auto& w : f.sim.transcript)
      if (w.bytes == Invalid("Y N")) screens.push_back(w);
    std::vector<Write> expected = {{kLocal, Invalid("Y N")}};
    if (std::string(baud) != "0") expected.push_back({kRemote, Invalid("Y N")});
    EXPECT_EQ(screens, expected) << baud;
    // The two writes follow each other right after the answer's Enter.
    const auto& t = f.sim.transcript;
    auto at = std::find(t.begin(), t.end(), Write{kLocal, Invalid("Y N")});
    ASSERT_NE(at, t.end());
    EXPECT_EQ(*(at - 1), (Write{kLocal, "\r\n"})) << baud;
  }
}

TEST(ResponseValidator, CallersCtrlCInARetryEndsTheDoor) {
  ScriptFixture f;
  f.Script({"!Y N", "Not shown"});
  f.sim.Type("x\rab\x03");
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Local(), "x\r\n" + Invalid("Y N") + "ab" + kReturn);
  EXPECT_EQ(f.Answers(), "1.     x\r\n");
  EXPECT_EQ(f.Register(), "");
}

TEST(PausePrompt, ShowsThePromptAndWaitsForEnterOnly) {
  const struct {
    const char* line;
    const char* prompt;
  } cases[] = {
      {";", "Press ENTER to continue "},
      {";Hit Enter>", "Hit Enter>"},
      {"; ", " "},
  };
  for (const char* baud : {"2400", "0"}) {
    for (const auto& c : cases) {
      ScriptFixture f(baud);
      f.Script({c.line, ":"});
      // Letters, backspace, Ctrl-Z, line feed and escape: none of them counts,
      // and none of them reaches the question after the pause.
      f.sim.Type("ab\b\x1a\n\x1b\x7f\xff\rok\r");
      EXPECT_EQ(f.Run(), 0) << c.line;
      const std::string prompt = c.prompt;
      EXPECT_EQ(f.Remote(), std::string(baud) == "0" ? "" : prompt + "ok\r\n" + kReturn) << c.line;
      EXPECT_EQ(f.Local(), prompt + " \r\nok\r\n" + kReturn) << c.line;
      EXPECT_EQ(f.Answers(), "1.     ok\r\n") << c.line;
      EXPECT_NE(f.Register(), "") << c.line;
    }
  }
}

TEST(PausePrompt, CallerSeesTheNextOutputOnThePromptRow) {
  ScriptFixture f;
  f.Script({";", " Next", ";Go"});
  f.sim.Type("\r\r");
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.Remote(), "Press ENTER to continue Next\r\nGo" + kReturn);
  EXPECT_EQ(f.Local(), "Press ENTER to continue  \r\nNext\r\nGo \r\n" + kReturn);
  const auto& t = f.sim.transcript;
  auto prompt = std::find(t.begin(), t.end(), Write{kRemote, "Press ENTER to continue "});
  ASSERT_NE(prompt, t.end());
  EXPECT_EQ(*(prompt + 1), (Write{kLocal, "Press ENTER to continue "}));
}

TEST(PausePrompt, CtrlCEndsTheDoorAfterTheLocalLine) {
  for (const char* baud : {"2400", "0"}) {
    ScriptFixture f(baud);
    f.Script({";", "Not shown"});
    f.sim.Type("x\x03\r");
    EXPECT_EQ(f.Run(), 0) << baud;
    EXPECT_EQ(f.Local(), "Press ENTER to continue  \r\n" + kReturn) << baud;
    EXPECT_EQ(f.Remote(), std::string(baud) == "0" ? "" : "Press ENTER to continue " + kReturn)
        << baud;
    EXPECT_EQ(f.Register(), "") << baud;
    EXPECT_TRUE(f.sim.remoteClosed) << baud;
  }
}

}  // namespace
}  // namespace zarvo::test
