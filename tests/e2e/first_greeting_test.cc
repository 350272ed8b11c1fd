// SPDX-License-Identifier: MIT
// The caller is greeted before the local screen's terminal and locale are
// looked at; the local screen still shows what it showed, in its code page,
// and a terminal that is both screens still shows them in the order written.
#include <gtest/gtest.h>

#include <string>

#include "banner/welcome_banner.h"
#include "codec/cp437.h"
#include "e2e_support.h"

namespace zarvo::test {
namespace {

const std::string kCtrlC = " \r\nPressing ^C (Control C at the same time) terminates ZARVO...\r\n";

std::string Banner() {
  std::string out;
  for (const auto& row : PlainBanner()) out += row + "\r\n";
  return out;
}

TEST(FirstGreeting, TheLocalScreenShowsTheCallerComingInItsOwnCodePage) {
  // A name with a code page 437 letter (0x8E) shows it in UTF-8 locally,
  // the announcement first; the caller gets code page 437 as always.
  const struct {
    const char* lang;
    std::string name;
  } cases[] = {{"C.UTF-8", "\xc3\x84KE"}, {"", "\x8e" "KE"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    ScratchDir dir;
    dir.Write("SFDOORS.DAT", DropFile("\x8e" "KE", "2400", "1", "45", "FALSE"));
    dir.Write("ZARVO.QUE", ":\r\n");
    DoorProcess::Options o;
    o.remotePty = true;
    if (*c.lang) o.env["LANG"] = c.lang;
    DoorProcess door(dir, o);
    const std::string banner = *c.lang ? Cp437ToUtf8(Banner()) : Banner();
    ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n")) << door.local();
    EXPECT_TRUE(door.local().starts_with(c.name + " is answering a Zarvo Questionaire\r\n" +
                                         banner + "Zarvo.que has been opened successfully\r\n"))
        << door.local();
    ASSERT_TRUE(door.WaitRemote("terminates ZARVO...\r\n"));
    EXPECT_TRUE(door.remote().starts_with(Banner() + kCtrlC)) << door.remote();
    door.SendRemote("x\r");
    EXPECT_EQ(door.Wait(), 0);
  }
}

TEST(FirstGreeting, OneTerminalForBothScreensShowsTheAnnouncementFirst) {
  ScratchDir dir;
  dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", "FALSE"));
  dir.Write("ZARVO.QUE", ":\r\n");
  DoorProcess::Options o;
  o.env["ZARVO_COM1"] = "/dev/tty";
  DoorProcess door(dir, o);
  ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n")) << door.local();
  EXPECT_TRUE(door.local().starts_with("CALLER ONE is answering a Zarvo Questionaire\r\n" +
                                       Banner() + kCtrlC + Banner()))
      << door.local();
  door.SendLocal("x\r");
  EXPECT_EQ(door.Wait(), 0);
}

}  // namespace
}  // namespace zarvo::test
