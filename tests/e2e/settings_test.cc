// SPDX-License-Identifier: MIT
// The real door's settings: a value that is present and wrong ends the run
// before anything is opened; an empty one is the same as none.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

TEST(SettingsE2E, AWrongValueIsReportedByNameAndNothingIsOpened) {
  const struct {
    const char* name;
    const char* value;
    const char* why;
  } cases[] = {
      {"ZARVO_IDLE", "2s", "not a number of seconds"},
      {"ZARVO_IDLE", "-5", "not a number of seconds"},
      {"ZARVO_IDLE", "90000", "not from 0 to 86400 seconds"},
      {"ZARVO_LINE_TIMEOUT", "0", "not from 1 to 86400 seconds"},
      {"ZARVO_LINE_TIMEOUT", "1m", "not a number of seconds"},
      {"ZARVO_TELNET", "yse", "not on or off"},
      {"ZARVO_REMOTE_CHARSET", "latin1", "not utf8 or cp437"},
      {"ZARVO_CONSOLE_CHARSET", "utf16", "not utf8 or cp437"},
      {"ZARVO_COM1", "tcp:127.0.0.1", "no port (tcp:HOST:PORT)"},
      {"ZARVO_COM1", "tcp::2323", "no host (tcp:HOST:PORT)"},
      {"ZARVO_COM1", "fd:abc", "not a descriptor number"},
      // A port the drop file does not name is checked all the same.
      {"ZARVO_COM7", "tcp:localhost:99999", "not a port number (1 to 65535)"},
      {"ZARVO_CONNECT_TIMEOUT", "10s", "not a number of seconds"},
      {"ZARVO_LOCK_TIMEOUT", "0", "not from 1 to 86400 seconds"},
      {"ZARVO_MAX_ANSWER_BYTES", "1M", "not a number of bytes"},
      {"ZARVO_NODE", "abc", "not a node number (1 to 65535)"},
      {"ZARVO_ANSWERS", "ZARVO.%Q.ANS", "% stands only in %N (the node number) or %% (a %)"},
      {"ZARVO_DROPFILE", "DROP.TXT",
       "the file name names no drop file (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, BBSDEV.DRP or "
       "SFDOORS.DAT)"},
  };
  for (const auto& c : cases) {
    const std::string setting = std::string(c.name) + "=" + c.value;
    SCOPED_TRACE(setting);
    NodeDir node;
    DoorProcess::Options o;
    o.remotePty = true;
    o.env[c.name] = c.value;  // a ZARVO_COM1 here replaces the caller's pty
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_EQ(door.local(), "zarvo: " + setting + ": " + c.why + "\r\n");
    EXPECT_EQ(door.remote(), "");
    termios after;
    ASSERT_EQ(tcgetattr(door.localMaster(), &after), 0);
    EXPECT_TRUE(SameTerminalSettings(door.startSettings(), after));
    EXPECT_FALSE(node.dir.Exists("ZARVO.ANS"));
    EXPECT_FALSE(node.dir.Exists("zarvo.dat"));
  }
}

TEST(SettingsE2E, WithTheCallerOnStandardOutputTheReportGoesToTheSpectator) {
  NodeDir node;
  DoorProcess::Options o;
  o.env = {{"ZARVO_COM1", "stdio"}, {"ZARVO_CONSOLE", node.dir.path() + "/screen"},
           {"ZARVO_TELNET", "maybe"}};
  DoorProcess door(node.dir, o);
  EXPECT_EQ(door.Wait(), 1);
  EXPECT_EQ(door.local(), "");
  EXPECT_EQ(node.dir.Read("screen"), "zarvo: ZARVO_TELNET=maybe: not on or off\r\n");
  EXPECT_FALSE(node.dir.Exists("ZARVO.ANS"));
}

TEST(SettingsE2E, EmptySettingsAreNotSet) {
  NodeDir node;
  DoorProcess::Options o;
  o.remotePty = true;
  for (const char* name : {"ZARVO_IDLE", "ZARVO_LINE_TIMEOUT", "ZARVO_TELNET", "ZARVO_DROPFILE",
                           "ZARVO_REMOTE_CHARSET", "ZARVO_CONSOLE_CHARSET", "ZARVO_CONSOLE"})
    o.env[name] = "";
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Press ENTER to continue ")) << door.local();
  door.SendRemote("\r");
  EXPECT_EQ(door.Wait(), 0) << door.local();
  EXPECT_TRUE(door.remote().ends_with(kReturnMessage));
  EXPECT_TRUE(node.Registered());
}

}  // namespace
}  // namespace zarvo::test
