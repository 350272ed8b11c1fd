// SPDX-License-Identifier: MIT
// ZARVO_SCREEN=auto through the real door, with a caller whose terminal
// answers (or does not): the telnet window size at the start and mid-run,
// the drop file's size, the cursor position probe answered, unanswered,
// answered late and answered with a size the door cannot draw for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "e2e_support.h"
#include "host_drop_samples.h"

namespace zarvo::test {
namespace {

const std::string kOpened = "zarvo.ans has been opened successfully\r\n";
const std::string kAskSize = "\xff\xfd\x1f";
const std::string kProbe = "\x1b" "7\x1b[s\x1b[255B\x1b[255C\x1b[6n\x1b[u\x1b" "8";
const std::string kTextBanner = "THE ZARVO UTILITY DOOR\r\n";

std::string N(size_t n, char c) { return std::string(n, c); }

std::string Naws(int width, int height) {
  return std::string("\xff\xfa\x1f") + char(width >> 8) + char(width & 0xff) + char(height >> 8) +
         char(height & 0xff) + "\xff\xf0";
}

/// One screenful of answers that shows the width: a one-line answer of 85
/// letters (its limit is min(79, W - 1)) and an essay whose last space
/// falls in column 35 when its row is cut at 40.
const std::string kScript = ":\r\nE\r\n";
std::string Keys(const std::string& first = "") {
  return first + N(85, 'x') + "\r" + N(34, 'a') + " bcdefg\r\r";
}
/// The answer file's lines for those keys at 40 columns and at 80.
std::string At40(const std::string& first = "") {
  return "1.     " + first + N(39 - first.size(), 'x') + "\r\n2.     " + N(34, 'a') +
         " \r\n    bcdefg\r\n    \r\n";
}
std::string At80(const std::string& first = "") {
  return "1.     " + first + N(79 - first.size(), 'x') + "\r\n2.     " + N(34, 'a') +
         " bcdefg\r\n    \r\n";
}

struct SizeCase {
  const char* name;
  bool socket;       // a telnet socket, else a pseudo-terminal
  std::string flag;  // the graphics flag
  std::map<std::string, std::string> env;
  /// What the caller's terminal does, once the door is started.
  std::function<void(DoorProcess&)> caller;
  std::string answers;  // the answer file after the header
  bool textBanner;      // the banner without its box (below 69 columns)
  bool asked;           // the probe was sent
};

TEST(ScreenSizeE2E, EachSourceOfTheSizeInTurn) {
  const std::map<std::string, std::string> autoSize = {{"ZARVO_SCREEN", "auto"}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(autoSize.begin(), autoSize.end());
    return more;
  };
  const std::vector<SizeCase> cases = {
      {"telnet window size at the start", true, "TRUE", autoSize,
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitRemote(kAskSize));
         d.SendRemote(Naws(40, 20));
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(Keys());
       },
       At40(), true, false},
      // The client refuses at first and tells its size later: from the
      // next line on the door draws for it.
      {"telnet window size mid-run", true, "FALSE", autoSize,
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitRemote(kAskSize));
         d.SendRemote("\xff\xfc\x1f");
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(N(85, 'x') + "\r" + Naws(40, 20));
         ASSERT_TRUE(d.WaitLocal(N(79, 'x') + "\r\n"));
         d.SendRemote(N(34, 'a') + " bcdefg\r\r");
       },
       "1.     " + N(79, 'x') + "\r\n2.     " + N(34, 'a') + " \r\n    bcdefg\r\n    \r\n", false,
       false},
      {"window size 0x0 is not taken; the probe follows", true, "TRUE", autoSize,
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitRemote(kAskSize));
         d.SendRemote(Naws(0, 0));
         ASSERT_TRUE(d.WaitRemote(kProbe));
         d.SendRemote("\x1b[20;40R");
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(Keys());
       },
       At40(), true, true},
      {"probe answered, keys typed ahead kept in order", false, "TRUE", autoSize,
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitRemote(kProbe));
         d.SendRemote("pq\x1b[20;40Rr");
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(Keys());
       },
       At40("pqr"), true, true},
      {"probe answered in pieces", false, "TRUE", autoSize,
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitRemote(kProbe));
         d.SendRemote("\x1b[2");
         usleep(50 * 1000);
         d.SendRemote("0;4");
         usleep(50 * 1000);
         d.SendRemote("0R");
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(Keys());
       },
       At40(), true, true},
      {"probe unanswered", false, "TRUE", with({{"ZARVO_PROBE_MS", "300"}}),
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(Keys());
       },
       At80(), false, true},
      {"probe answered late", false, "TRUE", with({{"ZARVO_PROBE_MS", "200"}}),
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote("\x1b[20;40R" + Keys());
       },
       At80(), false, true},
      {"probe answered with a size too small", false, "TRUE", autoSize,
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitRemote(kProbe));
         d.SendRemote("\x1b[3;10R");
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(Keys());
       },
       At80(), false, true},
      {"plain mode: no cursor is moved", false, "TRUE", with({{"ZARVO_PLAIN", "on"}}),
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(Keys());
       },
       At80(), true, false},
      {"no ANSI: nothing is asked", false, "FALSE", autoSize,
       [](DoorProcess& d) {
         ASSERT_TRUE(d.WaitLocal(kOpened));
         d.SendRemote(Keys());
       },
       At80(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", c.flag));
    dir.Write("ZARVO.QUE", kScript);
    DoorProcess::Options o;
    o.remotePty = !c.socket;
    o.remoteSocket = c.socket;
    o.env = c.env;
    DoorProcess door(dir, o);
    c.caller(door);
    EXPECT_EQ(door.Wait(), 0);
    const std::string answers = dir.Read("ZARVO.ANS");
    EXPECT_TRUE(answers.ends_with(c.answers)) << answers;
    EXPECT_EQ(door.remote().find(kTextBanner) != std::string::npos, c.textBanner) << door.remote();
    EXPECT_EQ(door.remote().find(kProbe) != std::string::npos, c.asked);
    // Nothing the terminal sent reaches the local screen or the file.
    EXPECT_EQ(door.local().find("20;40"), std::string::npos) << door.local();
    EXPECT_EQ(answers.find("20;40"), std::string::npos);
  }
}

TEST(ScreenSizeE2E, TheDropFilesSizeWhenTheLineIsNoTelnet) {
  for (const char* size : {"40", "80"}) {
    SCOPED_TRACE(size);
    ScratchDir dir;
    dir.Write("BBSDEV.DRP", CrLf(BbsDev({{2, "serial"}, {3, "COM1"}, {6, size}, {7, "20"},
                                         {8, "N"}})));
    dir.Write("ZARVO.QUE", kScript);
    DoorProcess::Options o;
    o.remotePty = true;
    o.env = {{"ZARVO_SCREEN", "auto"}, {"ZARVO_DROPFILE", dir.path() + "/BBSDEV.DRP"}};
    DoorProcess door(dir, o);
    ASSERT_TRUE(door.WaitLocal(kOpened)) << door.local();
    door.SendRemote(Keys());
    EXPECT_EQ(door.Wait(), 0);
    const std::string answers = dir.Read("ZARVO.ANS");
    EXPECT_TRUE(answers.ends_with(std::string(size) == "40" ? At40() : At80())) << answers;
    EXPECT_EQ(door.remote().find(kProbe), std::string::npos);
  }
  // Without the setting the drop file's width is not used.
  ScratchDir dir;
  dir.Write("BBSDEV.DRP", CrLf(BbsDev({{2, "serial"}, {3, "COM1"}, {6, "40"}, {8, "N"}})));
  dir.Write("ZARVO.QUE", kScript);
  DoorProcess::Options o;
  o.remotePty = true;
  o.env = {{"ZARVO_DROPFILE", dir.path() + "/BBSDEV.DRP"}};
  DoorProcess door(dir, o);
  ASSERT_TRUE(door.WaitLocal(kOpened)) << door.local();
  door.SendRemote(Keys());
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(dir.Read("ZARVO.ANS").ends_with(At80()));
}

TEST(ScreenSizeE2E, TheCodePageFromAZeroWidthCharacter) {
  const std::string ask = "\x1b[6n", zeroWidthThenAsk = "\xe2\x80\x8b\x1b[6n";
  const struct {
    const char* name;
    std::string flag;
    std::string afterZeroWidth;  // the second position, or nothing
    bool utf8;
    std::string erased;  // what the door sends after a move
  } cases[] = {
      {"nothing moved: UTF-8", "TRUE", "\x1b[7;12R", true, ""},
      {"the cursor moved: a single-byte code page", "TRUE", "\x1b[7;15R", false,
       "\x1b[7;12H   \x1b[7;12H"},
      {"no answer: CP437", "TRUE", "", false, ""},
      {"no ANSI: CP437, nothing asked", "FALSE", "", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", c.flag));
    dir.Write("ZARVO.QUE", " \xcd\r\n:\r\n");
    DoorProcess::Options o;
    o.remotePty = true;
    o.env = {{"ZARVO_REMOTE_CHARSET", "auto"}, {"ZARVO_PROBE_MS", "300"},
             {"ZARVO_LETTERS", "cp437"}};
    DoorProcess door(dir, o);
    if (c.flag == "TRUE") {
      ASSERT_TRUE(door.WaitRemote(ask));
      door.SendRemote("\x1b[7;12R");
      if (!c.afterZeroWidth.empty()) {
        ASSERT_TRUE(door.WaitRemote(zeroWidthThenAsk));
        door.SendRemote(c.afterZeroWidth);
      }
    }
    ASSERT_TRUE(door.WaitLocal(kOpened));
    // The caller's letters come in the code page learnt.
    door.SendRemote(c.utf8 ? "\xc3\xa9\r" : "\x82\r");
    EXPECT_EQ(door.Wait(), 0);
    const std::string remote = door.remote();
    EXPECT_TRUE(dir.Read("ZARVO.ANS").ends_with("1.     \x82\r\n")) << dir.Read("ZARVO.ANS");
    EXPECT_EQ(remote.find(zeroWidthThenAsk) != std::string::npos, c.flag == "TRUE");
    // The display line's double rule, in the caller's code page.
    EXPECT_TRUE(remote.ends_with(std::string(c.utf8 ? "\xe2\x95\x90" : "\xcd") + "\r\n" +
                                 (c.utf8 ? "\xc3\xa9" : "\x82") + "\r\n" + kReturnMessage))
        << testing::PrintToString(remote.substr(remote.size() > 200 ? remote.size() - 200 : 0));
    if (!c.erased.empty()) {
      EXPECT_NE(remote.find(zeroWidthThenAsk + c.erased), std::string::npos);
    }
    EXPECT_EQ(remote.find("\x1b[7;12H"), c.erased.empty() ? std::string::npos : remote.find(c.erased));
  }
}

}  // namespace
}  // namespace zarvo::test
