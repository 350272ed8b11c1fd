// SPDX-License-Identifier: MIT
// The answer line editor: echo, the allowed characters, backspace, the
// one-line limit, the caller's Ctrl-C and the wrap of essay rows.
#include <gtest/gtest.h>

#include "questionnaire_fixture.h"

namespace zarvo::test {
namespace {

const std::string kIndent = "    ";

std::string Rep(size_t n, char c) { return std::string(n, c); }

struct EditorCase {
  const char* name;
  char type;
  std::string keys;
  std::string remote;  // as the caller receives it (each CR followed by LF)
  std::string local;
  std::string file;    // ZARVO.ANS as left
  std::string buffer;  // AnswerBuffer when the editor returned
  int status = -1;     // the door's exit status when it ended, -1 if not
};

std::vector<EditorCase> EditorCases() {
  const std::string a74 = Rep(74, 'a'), a78 = Rep(78, 'a'), a79 = Rep(79, 'a'),
                    a80 = Rep(80, 'a');
  return {
      {"one line", ':', "abc\r", "abc\r\n", "abc\r\n", kIndent + "abc\r\n", "abc\r"},
      {"optional, Enter alone", ':', "\r", "\r\n", "\r\n", kIndent + "\r\n", "\r"},
      {"required, Enter alone refused", '!', "\r\rY\r", "Y\r\n", "Y\r\n", kIndent + "Y\r\n", "Y\r"},
      {"required, typed then erased is empty", '!', "a\b\rb\r", "a\bb\r\n", "a\b \bb\r\n",
       kIndent + "b\r\n", "b\r"},
      {"required, spaces are an answer", '!', "   \r", "   \r\n", "   \r\n",
       kIndent + "   \r\n", "   \r"},
      {"backspace on empty does nothing", ':', "\b\bab\b\b\bc\r", "ab\b\bc\r\n",
       "ab\b \b\b \bc\r\n", kIndent + "c\r\n", "c\r"},
      {"85 letters keep 79", ':', Rep(85, 'x') + "\r", Rep(79, 'x') + "\r\n",
       Rep(79, 'x') + "\r\n", kIndent + Rep(79, 'x') + "\r\n", Rep(79, 'x') + "\r"},
      {"room again after a backspace", ':', a79 + "XY\bZ\r", a79 + "\bZ\r\n",
       a79 + "\b \bZ\r\n", kIndent + a78 + "Z\r\n", a78 + "Z\r"},
      {"refused characters are not echoed", ':', "a\x01\x7f~\"\\|`\xff\x80\n\x1b\tb\r", "ab\r\n",
       "ab\r\n", kIndent + "ab\r\n", "ab\r"},
      {"Ctrl-C loses the line", ':', "ab\x03", "ab" + kReturn, "ab" + kReturn, "", "", 0},
      {"Ctrl-C after Enters refused", '!', "\r\r\x03", kReturn, kReturn, "", "", 0},
      {"essay, Enter alone", 'E', "\r", "\r\n", "\r\n", kIndent + "\r\n", "\r"},
      {"essay, lines until an empty one", 'E', "one\rtwo three\r\r",
       "one\r\ntwo three\r\n\r\n", "one\r\ntwo three\r\n\r\n",
       kIndent + "one\r\n" + kIndent + "two three\r\n" + kIndent + "\r\n", "\r"},
      {"essay, Ctrl-C in the second line", 'E', "one\rtw\x03", "one\r\ntw" + kReturn,
       "one\r\ntw" + kReturn, kIndent + "one\r\n", "", 0},
      {"essay, 80th character a space", 'E', a79 + " \r", a79 + " \r\n", a79 + " \r\n",
       kIndent + a79 + " \r\n" + kIndent + "\r\n", "\r"},
      {"essay, last space in column 75", 'E', a74 + " bcdef\r\r",
       a74 + " bcdef" + Rep(5, '\b') + Rep(6, ' ') + "bcdef\r\n\r\n",
       a74 + " bcdef" + Rep(5, '\b') + Rep(6, ' ') + "bcdef\r\n\r\n",
       kIndent + a74 + " \r\n" + kIndent + "bcdef\r\n" + kIndent + "\r\n", "\r"},
      {"essay, last space in column 79", 'E', a78 + " z\r\r", a78 + " z\b  z\r\n\r\n",
       a78 + " z\b  z\r\n\r\n", kIndent + a78 + " \r\n" + kIndent + "z\r\n" + kIndent + "\r\n",
       "\r"},
      {"essay, the tail goes on into the next row", 'E', a74 + " bcdef" + "gh\b\r\r",
       a74 + " bcdef" + Rep(5, '\b') + Rep(6, ' ') + "bcdefgh\b\r\n\r\n",
       a74 + " bcdef" + Rep(5, '\b') + Rep(6, ' ') + "bcdefgh\b \b\r\n\r\n",
       kIndent + a74 + " \r\n" + kIndent + "bcdefg\r\n" + kIndent + "\r\n", "\r"},
      // Without a usable space the row is not cut; the row end shows again
      // each time the buffer is back at 80, also at an Enter there.
      {"essay, no space", 'E', a80 + "b\b\r\r",
       a80 + " \r\nb\b \r\n \r\n\r\n\r\n", a80 + " \r\nb\b \b \r\n \r\n\r\n\r\n",
       kIndent + a80 + "\r\n" + kIndent + "\r\n", "\r"},
      {"essay, space in column 1 only", 'E', " " + a79 + "\r\r", " " + a79 + " \r\n \r\n\r\n\r\n",
       " " + a79 + " \r\n \r\n\r\n\r\n", kIndent + " " + a79 + "\r\n" + kIndent + "\r\n", "\r"},
      // Past the bound further characters are dropped without echo.
      {"essay, bound of 255", 'E', Rep(300, 'a') + "\r\r",
       a80 + " \r\n" + Rep(175, 'a') + "\r\n\r\n", a80 + " \r\n" + Rep(175, 'a') + "\r\n\r\n",
       kIndent + Rep(255, 'a') + "\r\n" + kIndent + "\r\n", "\r"},
      {"essay, bound frees up after a backspace", 'E', Rep(256, 'a') + "\bbc\r\r",
       a80 + " \r\n" + Rep(175, 'a') + "\bb\r\n\r\n",
       a80 + " \r\n" + Rep(175, 'a') + "\b \bb\r\n\r\n",
       kIndent + Rep(254, 'a') + "b\r\n" + kIndent + "\r\n", "\r"},
  };
}

TEST(AnswerEditor, KeySequencesEchoWriteAndFillTheBuffer) {
  for (bool localMode : {false, true}) {
    for (const auto& c : EditorCases()) {
      EditorFixture f(c.type, localMode);
      f.sim.Type(c.keys);
      const std::string where = std::string(c.name) + (localMode ? " (local)" : " (remote)");
      EXPECT_EQ(f.Run(), c.status) << where;
      // In local mode the remote line gets nothing; the screen the same.
      EXPECT_EQ(f.sim.Remote(), localMode ? "" : c.remote) << where;
      EXPECT_EQ(f.sim.Local(), c.local) << where;
      EXPECT_EQ(f.sim.files["ZARVO.ANS"], c.file) << where;
      if (c.status < 0) {
        EXPECT_EQ(f.questionnaire().answerBuffer(), c.buffer) << where;
      }
    }
  }
}

/// The width-dependent rules of the editor for a screen of `w` columns: the
/// cases of the table above whose counts follow from the width, with w in
/// the place of 80 (the row cut, the last space, n backspaces and n + 1
/// spaces, the pieces in the file) and min(79, w - 1) as the one-line limit.
std::vector<EditorCase> WidthCases(size_t w) {
  const size_t limit = std::min<size_t>(79, w - 1);
  const std::string aLimit = Rep(limit, 'a');
  const std::string head = Rep(w - 6, 'a');  // the last space in column w - 5
  return {
      {"one-line limit", ':', Rep(limit + 6, 'a') + "\r", aLimit + "\r\n", aLimit + "\r\n",
       kIndent + aLimit + "\r\n", aLimit + "\r"},
      {"room again after a backspace", ':', aLimit + "XY\bZ\r", aLimit + "\bZ\r\n",
       aLimit + "\b \bZ\r\n", kIndent + Rep(limit - 1, 'a') + "Z\r\n",
       Rep(limit - 1, 'a') + "Z\r"},
      {"last character of a row a space", 'E', Rep(w - 1, 'a') + " \r", Rep(w - 1, 'a') + " \r\n",
       Rep(w - 1, 'a') + " \r\n", kIndent + Rep(w - 1, 'a') + " \r\n" + kIndent + "\r\n", "\r"},
      {"last space five from the end", 'E', head + " bcdef\r\r",
       head + " bcdef" + Rep(5, '\b') + Rep(6, ' ') + "bcdef\r\n\r\n",
       head + " bcdef" + Rep(5, '\b') + Rep(6, ' ') + "bcdef\r\n\r\n",
       kIndent + head + " \r\n" + kIndent + "bcdef\r\n" + kIndent + "\r\n", "\r"},
      {"last space in the last column but one", 'E', Rep(w - 2, 'a') + " z\r\r",
       Rep(w - 2, 'a') + " z\b  z\r\n\r\n", Rep(w - 2, 'a') + " z\b  z\r\n\r\n",
       kIndent + Rep(w - 2, 'a') + " \r\n" + kIndent + "z\r\n" + kIndent + "\r\n", "\r"},
      {"last space in column 2", 'E', "a " + Rep(w - 2, 'b') + "\r\r",
       "a " + Rep(w - 2, 'b') + Rep(w - 2, '\b') + Rep(w - 1, ' ') + Rep(w - 2, 'b') +
           "\r\n\r\n",
       "a " + Rep(w - 2, 'b') + Rep(w - 2, '\b') + Rep(w - 1, ' ') + Rep(w - 2, 'b') +
           "\r\n\r\n",
       kIndent + "a \r\n" + kIndent + Rep(w - 2, 'b') + "\r\n" + kIndent + "\r\n", "\r"},
      {"no space", 'E', Rep(w, 'a') + "b\b\r\r", Rep(w, 'a') + " \r\nb\b \r\n \r\n\r\n\r\n",
       Rep(w, 'a') + " \r\nb\b \b \r\n \r\n\r\n\r\n",
       kIndent + Rep(w, 'a') + "\r\n" + kIndent + "\r\n", "\r"},
      {"bound as far past the row as at 80", 'E', Rep(w + 200, 'a') + "\r\r",
       Rep(w, 'a') + " \r\n" + Rep(175, 'a') + "\r\n\r\n",
       Rep(w, 'a') + " \r\n" + Rep(175, 'a') + "\r\n\r\n",
       kIndent + Rep(w + 175, 'a') + "\r\n" + kIndent + "\r\n", "\r"},
  };
}

TEST(AnswerEditor, TheWrapAndTheLimitFollowTheScreensWidth) {
  // 80 checks the table against today's rules; a screen of unknown width
  // is 80 columns.
  for (int w : {0, 80, 40, 100, 132, 20, 255}) {
    CallerScreen screen;
    screen.width = w;
    for (const auto& c : WidthCases(w ? w : 80)) {
      EditorFixture f(c.type, false, "    ", screen);
      f.sim.Type(c.keys);
      const std::string where = std::string(c.name) + " at " + std::to_string(w);
      EXPECT_EQ(f.Run(), c.status) << where;
      EXPECT_EQ(f.sim.Remote(), c.remote) << where;
      EXPECT_EQ(f.sim.Local(), c.local) << where;
      EXPECT_EQ(f.sim.files["ZARVO.ANS"], c.file) << where;
      EXPECT_EQ(f.questionnaire().answerBuffer(), c.buffer) << where;
    }
  }
}

TEST(AnswerEditor, TakesExactlyTheNinetyAllowedCharacters) {
  std::string allowed = " ,./?><':;[{]}=+-_)(*&^%$#@!";
  for (char c = 'A'; c <= 'Z'; ++c) allowed += c;
  for (char c = 'a'; c <= 'z'; ++c) allowed += c;
  for (char c = '0'; c <= '9'; ++c) allowed += c;
  ASSERT_EQ(allowed.size(), 90u);
  for (int b = 0; b < 256; ++b) {
    if (b == 3 || b == 8 || b == 13) continue;  // keys with a meaning of their own
    const std::string key(1, static_cast<char>(b));
    const bool taken = allowed.find(key) != std::string::npos;
    EditorFixture f(':', false);
    f.sim.Type(key + "\r");
    EXPECT_EQ(f.Run(), -1) << b;
    EXPECT_EQ(f.sim.Remote(), (taken ? key : "") + "\r\n") << b;
    EXPECT_EQ(f.sim.Local(), (taken ? key : "") + "\r\n") << b;
    EXPECT_EQ(f.sim.files["ZARVO.ANS"], kIndent + (taken ? key : "") + "\r\n") << b;
  }
}

TEST(AnswerEditor, EchoGoesToTheCallerFirst) {
  EditorFixture f(':', false);
  f.sim.Type("a\b\r");
  f.Run();
  EXPECT_EQ(f.sim.transcript, (std::vector<Write>{{kRemote, "a"},
                                                  {kLocal, "a"},
                                                  {kRemote, "\b"},
                                                  {kLocal, "\b \b"},
                                                  {"ZARVO.ANS", kIndent + "\r\n"},
                                                  {kRemote, "\r\n"},
                                                  {kLocal, "\r\n"}}));
}

TEST(AnswerEditor, WrapWritesItsPiecesInOrder) {
  EditorFixture f('E', false);
  f.sim.Type(Rep(74, 'a') + " bcdef\r\r");
  f.Run();
  const auto& t = f.sim.transcript;
  // After the 80 echoes of each channel: the backspaces, the cut row, then
  // the blanks with the tail, each piece remote first.
  ASSERT_EQ(t.size(), 160u + 5u + 6u);
  EXPECT_EQ(std::vector<Write>(t.begin() + 160, t.begin() + 165),
            (std::vector<Write>{{kRemote, Rep(5, '\b')},
                                {kLocal, Rep(5, '\b')},
                                {"ZARVO.ANS", kIndent + Rep(74, 'a') + " \r\n"},
                                {kRemote, Rep(6, ' ') + "bcdef"},
                                {kLocal, Rep(6, ' ') + "bcdef"}}));
}

TEST(AnswerEditor, NoIndentWritesTheAnswerAlone) {
  EditorFixture f('E', false, "");
  f.sim.Type(Rep(78, 'a') + " z\r\r");
  f.Run();
  EXPECT_EQ(f.sim.files["ZARVO.ANS"], Rep(78, 'a') + " \r\nz\r\n\r\n");
}

TEST(AnswerEditor, MinuteTimerWaitsWhileALineIsTyped) {
  const std::string warning = "Warning... You have less than 2 minutes logon time\r\n";
  // Three minutes of logon time; the caller sits 150 s inside the line. The
  // warnings wait for its Enter.
  const struct {
    const char* line;
    std::string before, after;  // keys before and after the long idle
    std::string shown;          // the echo before the warnings
  } cases[] = {
      {":", "ab", "c\r", "abc"},
      {"E", "ab", "c\r\r", "abc"},
      // A refused Enter ends a line too: the check runs there.
      {"!", "", "\rY\r", ""},
  };
  for (const auto& c : cases) {
    ScriptFixture f("2400", "FALSE", "3");
    f.Script({c.line});
    f.sim.Type(c.before).Idle(150).Type(c.after);
    EXPECT_EQ(f.Run(), 0) << c.line;
    EXPECT_TRUE(f.Local().starts_with(c.shown + "\r\n\r\n" + warning)) << c.line << f.Local();
    EXPECT_TRUE(f.Remote().starts_with(c.shown + "\r\n" + warning)) << c.line << f.Remote();
  }
}

}  // namespace
}  // namespace zarvo::test
