// SPDX-License-Identifier: MIT
// The caller's terminal through the real door: the screen's width the sysop
// gives, and plain mode for screen readers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

const std::string kOpened = "zarvo.ans has been opened successfully\r\n";
const std::string kNotice = " \r\nPressing ^C (Control C at the same time) terminates ZARVO...\r\n";
const std::string kText = "THE ZARVO UTILITY DOOR\r\n"
                          "Welcome to Zarvo Version 2.0 - A utility written for the\r\n"
                          "Spitfire Bulletin Board System...\r\n";

std::string N(size_t n, char c) { return std::string(n, c); }

struct Seen {
  std::string remote, local, answers;
  int status = -1;
};

/// One caller with the graphics flag `flag` through a pseudo-terminal; the
/// keys are sent in the pieces given, a moment apart.
Seen Play(const std::string& script, const std::string& flag,
         const std::map<std::string, std::string>& env, const std::vector<std::string>& keys) {
  ScratchDir dir;
  dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", flag));
  dir.Write("ZARVO.QUE", script);
  DoorProcess::Options o;
  o.remotePty = true;
  o.env = env;
  DoorProcess door(dir, o);
  EXPECT_TRUE(door.WaitLocal(kOpened)) << door.local();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) usleep(50 * 1000);
    door.SendRemote(keys[i]);
  }
  Seen r;
  r.status = door.Wait();
  r.remote = door.remote();
  r.local = door.local();
  r.answers = dir.Read("ZARVO.ANS");
  return r;
}

TEST(CallersTerminalE2E, ANarrowScreenGetsTheTextBannerShorterAnswersAndItsOwnWrap) {
  const std::string a34 = N(34, 'a');
  // At 40 columns: the last space in column 35, so 5 backspaces and 6
  // spaces; a one-line answer holds 39 characters.
  const std::string keys = N(45, 'x') + "\r" + a34 + " bcdefg\r\r";
  for (const char* flag : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(flag);
    const Seen r = Play(":\r\nE\r\n", flag, {{"ZARVO_SCREEN", "40x20"}}, {keys});
    EXPECT_EQ(r.status, 0);
    const std::string shown = N(39, 'x') + "\r\n" + a34 + " bcdef" + N(5, '\b') + N(6, ' ') +
                              "bcdefg\r\n\r\n";
    EXPECT_EQ(r.remote, "THE ZARVO UTILITY DOOR\r\nWelcome to Zarvo Version 2.0 - A\r\n"
                        "utility written for the\r\nSpitfire Bulletin Board System...\r\n" +
                            kNotice + shown + kReturnMessage);
    EXPECT_TRUE(r.local.ends_with(kOpened + shown + kReturnMessage)) << r.local;
    EXPECT_TRUE(r.answers.ends_with("1.     " + N(39, 'x') + "\r\n2.     " + a34 +
                                    " \r\n    bcdefg\r\n    \r\n"))
        << r.answers;
  }
}

TEST(CallersTerminalE2E, AWideScreenWrapsAtItsLastColumn) {
  for (int w : {100, 132}) {
    SCOPED_TRACE(w);
    const std::string head = N(static_cast<size_t>(w) - 4, 'a');  // last space in column w - 3
    const Seen r = Play("E\r\n", "FALSE", {{"ZARVO_SCREEN", std::to_string(w) + "x50"}},
                       {N(85, 'q') + "\r" + head + " bcd\r\r"});
    EXPECT_EQ(r.status, 0);
    const std::string shown = N(85, 'q') + "\r\n" + head + " bcd\b\b\b    bcd\r\n\r\n";
    EXPECT_TRUE(r.remote.ends_with(kNotice + shown + kReturnMessage)) << r.remote;
    EXPECT_TRUE(r.answers.ends_with("1.     " + N(85, 'q') + "\r\n    " + head + " \r\n    bcd\r\n    \r\n"))
        << r.answers;
  }
}

TEST(CallersTerminalE2E, PlainModeSendsLinesOnly) {
  const Seen r = Play("C\r\n Hello\r\n!Y N\r\nC\r\n", "TRUE", {{"ZARVO_PLAIN", "on"}}, {"n\r"});
  EXPECT_EQ(r.status, 0);
  const std::string expected = kText + kNotice + "\r\nHello\r\nn\r\n\r\n" + kReturnMessage;
  EXPECT_EQ(r.remote, expected);
  for (unsigned char c : r.remote + r.local) {
    EXPECT_NE(c, 0x1b);
    EXPECT_NE(c, '\f');
    EXPECT_LT(c, 0x80);
  }
  EXPECT_TRUE(r.local.ends_with(kOpened + "\r\nHello\r\nn\r\n\r\n" + kReturnMessage)) << r.local;
}

TEST(CallersTerminalE2E, TheLettersOfCodePage437FromEitherKindOfCaller) {
  // The list holds ÉTÉ in code page 437; the caller types été, which
  // matches it folded; the answer file keeps the code page's bytes.
  const std::string script = "!Y \x90T\x90\r\n:\r\n";
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> keys;
    std::string remote, local;  // what the answers show on each screen
  } cases[] = {
      {"code page 437 caller",
       {{"ZARVO_LETTERS", "cp437"}, {"ZARVO_CONSOLE_CHARSET", "cp437"}},
       {"\x82t\x82\r\xa4o\xf1\r"},
       "\x82t\x82\r\n\xa4o\r\n", "\x82t\x82\r\n\xa4o\r\n"},
      // ñ comes split across two reads; ± is no letter and is dropped.
      {"UTF-8 caller",
       {{"ZARVO_LETTERS", "cp437"}, {"ZARVO_REMOTE_CHARSET", "utf8"},
        {"ZARVO_CONSOLE_CHARSET", "utf8"}},
       {"\xc3\xa9t\xc3\xa9\r\xc3", "\xb1o\xc2\xb1\r"},
       "\xc3\xa9t\xc3\xa9\r\n\xc3\xb1o\r\n", "\xc3\xa9t\xc3\xa9\r\n\xc3\xb1o\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Seen r = Play(script, "FALSE", c.env, c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.remote.ends_with(kNotice + c.remote + kReturnMessage)) << r.remote;
    EXPECT_TRUE(r.local.ends_with(kOpened + c.local + kReturnMessage)) << r.local;
    EXPECT_TRUE(r.answers.ends_with("1.     \x82t\x82\r\n2.     \xa4o\r\n")) << r.answers;
  }
  // Without the setting the same keys are dropped, as every byte above 127.
  const Seen r = Play(script, "FALSE", {}, {"\x82t\x82\rY\r\xa4o\r"});
  EXPECT_TRUE(r.answers.ends_with("1.     t\r\n    Y\r\n2.     o\r\n")) << r.answers;
}

}  // namespace
}  // namespace zarvo::test
