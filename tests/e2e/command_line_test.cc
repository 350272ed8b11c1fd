// SPDX-License-Identifier: MIT
// The real door's command line: a request for help answers wherever it
// stands; --version only as the one argument, so a board's switches beside
// it still run the door; an argument that names a path holds no switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "pty_harness.h"
#include "sim_platform.h"

namespace zarvo::test {
namespace {

TEST(CommandLineE2E, HelpOrVersionAloneAnswersAndStartsNoSession) {
  const struct {
    const char* arg;
    const char* output;  // the whole screen, as a pattern
  } cases[] = {
      {"--help", "Usage: zarvo \\[/NOINDENT\\] \\[/NONUM\\] \\[/O\\] \\[/D\\]\r\n"
                 "       zarvo --help \\| --version\r\n(.*\r\n)+\r\nReport bugs to: [^ ]+\r\n"},
      {"--version", "zarvo [0-9]+\\.[0-9]+\\.[0-9]+\r\n"
                    "Copyright \\(C\\) 2026 The Zarvo developers\r\nMIT licence: .*\r\n"},
  };
  for (const auto& c : cases) {
    // A node where a door session would start (and wait at the pause).
    ScratchDir dir;
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "0", "1", "45", "FALSE"));
    dir.Write("ZARVO.QUE", ";\r\n");
    DoorProcess::Options o;
    o.args = {c.arg};
    DoorProcess door(dir, o);
    EXPECT_EQ(door.Wait(), 0) << c.arg;
    EXPECT_TRUE(std::regex_match(door.local(), std::regex(c.output))) << c.arg << ": "
                                                                     << door.local();
    EXPECT_FALSE(dir.Exists("zarvo.dat")) << c.arg;
    EXPECT_FALSE(dir.Exists("ZARVO.ANS")) << c.arg;
  }
}

TEST(CommandLineE2E, AnyRequestForHelpAnswersAndStartsNoSession) {
  const std::vector<std::vector<std::string>> cases = {
      {"--help", "/D"}, {"/D", "--help"}, {"--help", "--version"}, {"--HELP"}, {"-h"}, {"/?"},
      {"/NONUM", "-H"},
  };
  for (const auto& args : cases) {
    ScratchDir dir;
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "0", "1", "45", "FALSE"));
    dir.Write("ZARVO.QUE", ":\r\n");
    DoorProcess::Options o;
    o.args = args;
    DoorProcess door(dir, o);
    EXPECT_EQ(door.Wait(), 0) << args[0];
    EXPECT_TRUE(door.local().starts_with("Usage: zarvo [/NOINDENT] [/NONUM] [/O] [/D]\r\n"))
        << args[0] << ": " << door.local();
    EXPECT_FALSE(dir.Exists("ZARVO.ANS")) << args[0];
  }
}

TEST(CommandLineE2E, VersionBesideOtherArgumentsRunsTheDoor) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version", "/O"},
                                               std::vector<std::string>{"-version"}}) {
    ScratchDir dir;  // no drop file: the door's own failure report
    DoorProcess::Options o;
    o.args = args;
    DoorProcess door(dir, o);
    EXPECT_EQ(door.Wait(), 1) << args[0];
    EXPECT_EQ(door.local(), "zarvo: cannot open SFDOORS.DAT: No such file or directory\r\n")
        << args[0];
  }
}

TEST(CommandLineE2E, VersionBesideASwitchPlaysTheScript) {
  ScratchDir dir;
  dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "0", "1", "45", "FALSE"));
  dir.Write("ZARVO.QUE", ":\r\n");
  DoorProcess::Options o;
  o.args = {"--version", "/NONUM"};
  DoorProcess door(dir, o);
  ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n"));
  door.SendLocal("ok\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(dir.Read("ZARVO.ANS").ends_with("\r\n    ok\r\n"));
  EXPECT_EQ(door.local().find("Copyright"), std::string::npos);
}

TEST(CommandLineE2E, AnArgumentNamingAPathHoldsNoSwitch) {
  // The node directory and the drop file's path, as hosts pass them: the
  // /D of .../DROP/DOOR32.SYS is no switch; a word that names nothing is
  // still read whole, so /DEBUG holds /D.
  const struct {
    std::vector<std::string> args;  // "@" stands for the node directory
    bool refused;                   // the caller answered today
  } cases[] = {
      {{"@"}, false},
      {{"@/DROP/DOOR32.SYS"}, false},
      {{"@/DROP/DOOR32.SYS", "/D"}, true},
      {{"/DEBUG"}, true},
  };
  char today[16];
  const time_t now = time(nullptr);
  strftime(today, sizeof today, "%m-%d-%Y", localtime(&now));
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "0", "1", "45", "FALSE"));
    dir.Write("ZARVO.QUE", ":\r\n");
    dir.Write("zarvo.dat", std::string(today) + "00:00:01CALLER ONE\r\n");
    std::filesystem::create_directories(dir.path() + "/node/DROP");
    dir.Write("node/DROP/DOOR32.SYS", "");
    DoorProcess::Options o;
    for (std::string a : c.args) {
      if (a.starts_with("@")) a = dir.path() + "/node" + a.substr(1);
      o.args.push_back(a);
    }
    DoorProcess door(dir, o);
    if (!c.refused) {
      ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n")) << door.local();
      door.SendLocal("ok\r");
    }
    EXPECT_EQ(door.Wait(), 0) << c.args.back();
    EXPECT_EQ(door.local().find("You have already answered") != std::string::npos, c.refused)
        << c.args.back() << ": " << door.local();
  }
}

}  // namespace
}  // namespace zarvo::test
