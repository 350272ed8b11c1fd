// SPDX-License-Identifier: MIT
// zarvo-sysop host: what the door would do in a node directory, said from
// the door's own reading of the drop file and the environment, the caller's
// line never touched; where the door would stop, its very report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "dropfile/host_drop_files.h"
#include "e2e_support.h"
#include "host_drop_samples.h"
#include "stand_in_host.h"

namespace zarvo::test {
namespace {

using Passed = StandInHost::Passed;

/// The rows with the padding after each label squeezed to one space.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == ':' && i + 1 < text.size() && text[i + 1] == ' ') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      out += ' ';
    }
  }
  return out;
}

struct Node {
  ScratchDir dir;
  StandInHost::Options options;
  Node(const std::string& name, const std::string& bytes) {
    dir.Write("ZARVO.QUE", " Hello\r\n;\r\n");
    if (!name.empty()) dir.Write(name, bytes);
    if (name == "drop") options.env["BBSDEV_DRP"] = dir.path() + "/drop";
    else if (!name.empty() && name != "SFDOORS.DAT") options.env["ZARVO_DROPFILE"] = dir.path() + "/" + name;
  }
  StandInHost::Options Sysop() const {
    StandInHost::Options o = options;
    o.stdio = StandInHost::Stdio::kPipes;
    o.program = ZARVO_SYSOP_BINARY;
    o.args = {"host", dir.path()};
    return o;
  }
};

TEST(SysopHost, SaysWhatTheDoorWouldDoAndWhy) {
  const struct {
    const char* what;
    std::string name, bytes;
    std::vector<StandInHost::Pass> passed;
    std::map<std::string, std::string> env;
    std::vector<std::string> rows;
    int status = 0;  // 1 with a warning
  } cases[] = {
      {"DOOR32.SYS 2/-1", "DOOR32.SYS", CrLf(Door32({{2, "-1"}})), {}, {{"ZARVO_CONSOLE", "/tmp/n1"}},
       {"drop file: ", "(DOOR32.SYS, named by ZARVO_DROPFILE)\n", "user name: Jane Doe\n",
        "caller's line: standard input and output: DOOR32.SYS line 2 is -1\n",
        "telnet: off (on when the host gives standard input as a socket)\n",
        "local screen: /tmp/n1 (ZARVO_CONSOLE)\n", "node: 3\n",
        "answer file: ZARVO.ANS\n", "register: zarvo.dat\n", "script: ZARVO.QUE\n"}},
      {"SFDOORS.DAT on COM1", "SFDOORS.DAT", DropFile("Jane Doe", "2400", "1", "45", "TRUE"),
       {}, {{"ZARVO_COM1", "/nonexistent/com1"}},
       {"drop file: SFDOORS.DAT (SFDOORS.DAT, the default)\n",
        "caller's line: COM1 is /nonexistent/com1: ZARVO_COM1=/nonexistent/com1\n", "telnet: off\n",
        "local screen: standard output\n", "deadline: ", " (45 minutes from now)\n",
        "node: none\n"}},
      {"SFDOORS.DAT with a TCP port and a node", "SFDOORS.DAT",
       DropFile("Jane Doe", "2400", "1", "45", "TRUE"), {},
       {{"ZARVO_COM1", "tcp:127.0.0.1:1"}, {"ZARVO_NODE", "4"}, {"ZARVO_ANSWERS", "A%N.ANS"}},
       {"caller's line: COM1 is tcp:127.0.0.1:1: ZARVO_COM1=tcp:127.0.0.1:1\n",
        "telnet: on\n", "node: 4\n", "answer file: A4.ANS\n"}},
      {"BBSDEV.DRP socket, UTF-8", "drop",
       CrLf(BbsDev({{2, "socket"}, {3, "5"}, {12, "UTF-8"}, {18, "7"}})), {{5, Passed::kSocket, ""}},
       {{"ZARVO_ANSWERS", "ZARVO.%N.ANS"}},
       {"(BBSDEV.DRP, named by BBSDEV_DRP)\n", "caller's line: descriptor 5 (telnet): BBSDEV.DRP line 3\n",
        "telnet: on\n", "caller's code page: UTF-8 (the drop file)\n", "deadline: ",
        " (1440 minutes from now)\n", "node: 7\n", "answer file: ZARVO.7.ANS\n"}},
      {"BBSDEV.DRP alias on a UTF-8 terminal", "drop",
       CrLf(BbsDev({{2, "local"}, {4, "J\xc3\xa9r\xc3\xb4me"}})), {}, {{"LC_ALL", "C.UTF-8"}},
       {"user name: J\xc3\xa9r\xc3\xb4me\n", "caller's line: the local keyboard: BBSDEV.DRP line 2 is local\n"}},
      // Where the caller's screen and code page will come from.
      {"BBSDEV.DRP socket, asked", "drop",
       CrLf(BbsDev({{2, "socket"}, {3, "5"}, {6, "132"}, {7, "50"}})),
       {{5, Passed::kSocket, ""}},
       {{"ZARVO_SCREEN", "auto"}, {"ZARVO_REMOTE_CHARSET", "auto"}},
       {"caller's code page: CP437 (the drop file)\n",
        "caller's screen: the telnet window size, else 132x50 (the drop file)\n"}},
      {"SFDOORS.DAT, ANSI, code page asked", "SFDOORS.DAT",
       DropFile("Jane Doe", "2400", "1", "45", "TRUE"), {},
       {{"ZARVO_COM1", "/nonexistent/com1"}, {"ZARVO_REMOTE_CHARSET", "auto"}},
       {"caller's code page: asked: UTF-8 when a zero-width character moves nothing, else CP437 "
        "(ZARVO_REMOTE_CHARSET=auto)\n"}},
      {"SFDOORS.DAT, ANSI, asked", "SFDOORS.DAT", DropFile("Jane Doe", "2400", "1", "45", "TRUE"),
       {}, {{"ZARVO_COM1", "/nonexistent/com1"}, {"ZARVO_SCREEN", "auto"}, {"ZARVO_PROBE_MS", "500"}},
       {"caller's screen: the cursor position, else 80x25 (waits up to 500 ms)\n"}},
      {"SFDOORS.DAT, no ANSI, set", "SFDOORS.DAT", DropFile("Jane Doe", "2400", "1", "45", "FALSE"),
       {}, {{"ZARVO_COM1", "/nonexistent/com1"}, {"ZARVO_SCREEN", "40x20"}, {"ZARVO_REMOTE_CHARSET", "auto"}},
       {"caller's code page: CP437 (ZARVO_REMOTE_CHARSET=auto, but no ANSI to ask with)\n",
        "caller's screen: 40x20 (ZARVO_SCREEN)\n"}},
      {"DOOR32.SYS local", "DOOR32.SYS", CrLf(Door32({{1, "0"}})), {}, {{"ZARVO_TELNET", "on"}},
       {"caller's line: the local keyboard: DOOR32.SYS line 1 is 0\n", "local screen: standard output\n",
        "warning: ZARVO_TELNET=on is not used: the drop file says the caller is at the local keyboard\n"},
       1},
  };
  for (const auto& c : cases) {
    Node node(c.name, c.bytes);
    StandInHost::Options o = node.Sysop();
    o.passed = c.passed;
    for (const auto& [k, v] : c.env) o.env[k] = v;
    StandInHost sysop(node.dir, o);
    EXPECT_EQ(sysop.Finish(), c.status) << c.what << ": " << sysop.Bytes("stderr");
    const std::string shown = Squeezed(sysop.Bytes("stdio"));
    for (const std::string& row : c.rows)
      EXPECT_NE(shown.find(row), std::string::npos) << c.what << ": " << row << "\n" << shown;
    // Nothing reached the remote line, and no file was made.
    for (const auto& p : c.passed) EXPECT_EQ(sysop.Bytes(std::to_string(p.number)), "") << c.what;
    EXPECT_FALSE(node.dir.Exists("ZARVO.ANS")) << c.what;
    EXPECT_FALSE(node.dir.Exists("zarvo.dat")) << c.what;
  }
}

// Every row of the drop-file formats' table is one the door's --help names
// (the other hosts' files) and one that zarvo-sysop host reads and names.
TEST(SysopHost, EveryDropFormatIsNamedByTheDoorsHelpAndRead) {
  const std::map<DropFormat, std::string> samples = {
      {DropFormat::kDoor32Sys, CrLf(Door32({{1, "0"}}))},
      {DropFormat::kDoorSys, CrLf(DoorSys({}))},
      {DropFormat::kDorInfo, CrLf(DorInfo({}))},
      {DropFormat::kBbsDev, CrLf(BbsDev({}))},
      {DropFormat::kSfDoors, DropFile("Jane Doe", "2400", "1", "45", "TRUE")},
  };
  ScratchDir empty;
  StandInHost::Options helpOptions;
  helpOptions.stdio = StandInHost::Stdio::kPipes;
  helpOptions.program = ZARVO_BINARY;
  helpOptions.args = {"--help"};
  StandInHost help(empty, helpOptions);
  ASSERT_EQ(help.Finish(), 0);
  std::string helpText = help.Bytes("stdio");
  for (char& c : helpText)
    if (c == '\n') c = ' ';
  for (const DropFormatKind& kind : DropFormatKinds()) {
    SCOPED_TRACE(kind.name);
    if (kind.parse) {
      EXPECT_NE(helpText.find(kind.example), std::string::npos) << helpText;
    }
    EXPECT_EQ(DropFormatForFileName(kind.example), kind.format);
    const auto sample = samples.find(kind.format);
    ASSERT_NE(sample, samples.end()) << "no sample of this format";
    Node node(kind.example, sample->second);
    StandInHost::Options o = node.Sysop();
    o.env["ZARVO_COM1"] = "/nonexistent/com1";
    StandInHost sysop(node.dir, o);
    EXPECT_EQ(sysop.Finish(), 0) << sysop.Bytes("stderr");
    const std::string shown = Squeezed(sysop.Bytes("stdio"));
    EXPECT_NE(shown.find("drop file: "), std::string::npos) << shown;
    EXPECT_NE(shown.find(std::string(" (") + kind.name + ", "), std::string::npos) << shown;
  }
}

TEST(SysopHost, WhereTheDoorWouldStopItGivesTheDoorsReport) {
  const struct {
    const char* what;
    std::string name, bytes;
    std::map<std::string, std::string> env;
    bool descriptorNote = false;  // the report names a descriptor the host may pass
  } cases[] = {
      {"serial on standard input", "DOOR32.SYS", CrLf(Door32({{1, "1"}, {2, "0"}})), {}, true},
      {"the door's own descriptor", "DOOR32.SYS", CrLf(Door32({{1, "2"}, {2, "3"}})), {}, true},
      {"a version it does not read", "drop", CrLf(BbsDev({{1, "2.0"}})), {}},
      {"%N without a node", "SFDOORS.DAT", DropFile("Jane Doe", "2400", "1", "45", "TRUE"),
       {{"ZARVO_ANSWERS", "ZARVO.%N.ANS"}}},
      {"a port setting that names nothing", "SFDOORS.DAT",
       DropFile("Jane Doe", "2400", "1", "45", "TRUE"), {{"ZARVO_COM1", "fd:abc"}}},
      {"a drop file that is not there", "", "", {{"ZARVO_DROPFILE", "/nonexistent/DOOR.SYS"}}},
  };
  for (const auto& c : cases) {
    Node node(c.name, c.bytes);
    StandInHost::Options door = node.options;
    for (const auto& [k, v] : c.env) door.env[k] = v;
    StandInHost::Options sysop = node.Sysop();
    sysop.env = door.env;
    StandInHost ranDoor(node.dir, door);
    const int doorStatus = ranDoor.Finish();
    StandInHost ranSysop(node.dir, sysop);
    EXPECT_EQ(ranSysop.Finish(), 1) << c.what;
    EXPECT_EQ(doorStatus, 1) << c.what;
    EXPECT_NE(ranDoor.Bytes("stderr"), "") << c.what;
    EXPECT_EQ(ranSysop.Bytes("stderr"), ranDoor.Bytes("stderr")) << c.what;
    EXPECT_EQ(ranSysop.Bytes("stdio").find("note: descriptors are looked at as this program "
                                            "inherited them") != std::string::npos,
              c.descriptorNote)
        << c.what << ": " << ranSysop.Bytes("stdio");
  }
}

TEST(SysopHost, WarnsOfWhatTheDoorWouldGoOnWithout) {
  const struct {
    const char* what;
    std::string name, bytes;
    std::map<std::string, std::string> env;
    std::vector<std::string> warnings;
  } cases[] = {
      {"a mistyped name", "", "", {{"ZARVO_DROPFIEL", "/bbs/DOOR32.SYS"}},
       {"ZARVO_DROPFIEL is not a setting of the door (did you mean ZARVO_DROPFILE?)"}},
      {"two letters swapped, a port", "SFDOORS.DAT", DropFile("Jane Doe", "2400", "1", "45", "TRUE"),
       {{"ZARVO_COM1", "/nonexistent/com1"}, {"ZARVO_CMO2", "stdio"}, {"ZARVO_TELENT", "on"}},
       {"ZARVO_CMO2 is not a setting of the door (did you mean ZARVO_COM2?)",
        "ZARVO_TELENT is not a setting of the door (did you mean ZARVO_TELNET?)"}},
      {"minutes not a number", "SFDOORS.DAT",
       DropFile("Jane Doe", "2400", "1", "forty-five", "TRUE"), {{"ZARVO_COM1", "/nonexistent/com1"}},
       {"SFDOORS.DAT line 7: not a number of minutes: forty-five (taken as 0 minutes)"}},
      {"no minutes", "SFDOORS.DAT", DropFile("Jane Doe", "2400", "1", "", "TRUE"),
       {{"ZARVO_COM1", "/nonexistent/com1"}}, {"SFDOORS.DAT line 7: no logon time (taken as 0 minutes)"}},
      {"a local caller", "SFDOORS.DAT", DropFile("Jane Doe", "0", "1", "45", "TRUE"),
       {{"ZARVO_COM1", "/dev/ttyUSB0"}, {"ZARVO_COM2", "/dev/ttyUSB1"}, {"ZARVO_TELNET", "on"},
        {"ZARVO_CONSOLE", "/tmp/screen"}},
       {"ZARVO_TELNET=on is not used: the drop file says the caller is at the local keyboard",
        "ZARVO_COM1=/dev/ttyUSB0 is not used: the drop file says the caller is at the local keyboard",
        "ZARVO_CONSOLE=/tmp/screen is not used: the caller is not on standard input and output, so "
        "the local screen is standard output"}},
  };
  for (const auto& c : cases) {
    Node node(c.name, c.bytes);
    StandInHost::Options o = node.Sysop();
    for (const auto& [k, v] : c.env) o.env[k] = v;
    StandInHost sysop(node.dir, o);
    EXPECT_EQ(sysop.Finish(), 1) << c.what;
    std::string expected;
    for (const std::string& w : c.warnings) expected += "warning: " + w + "\n";
    const std::string shown = sysop.Bytes("stdio");
    const size_t first = shown.find("warning: ");
    EXPECT_EQ(first == std::string::npos ? "" : shown.substr(first), expected) << c.what;
  }
}

TEST(SysopHost, NeverConnectsToTheCallersLine) {
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  Node node("SFDOORS.DAT", DropFile("Jane Doe", "2400", "1", "45", "TRUE"));
  StandInHost::Options o = node.Sysop();
  o.env["ZARVO_COM1"] = "tcp:127.0.0.1:" + std::to_string(port);
  StandInHost sysop(node.dir, o);
  EXPECT_EQ(sysop.Finish(), 0) << sysop.Bytes("stderr");
  // Had it connected, the connection would be waiting.
  EXPECT_EQ(AcceptWithin(listener, 0), -1);
  close(listener);
}

TEST(SysopHost, ADirectoryThatCannotBeEnteredIsReported) {
  ScratchDir dir;
  StandInHost::Options o;
  o.program = ZARVO_SYSOP_BINARY;
  o.args = {"host", dir.path() + "/missing"};
  StandInHost sysop(dir, o);
  EXPECT_EQ(sysop.Finish(), 2);
  EXPECT_EQ(sysop.Bytes("stderr"),
            "zarvo-sysop: cannot enter " + dir.path() + "/missing: No such file or directory\n");
}

}  // namespace
}  // namespace zarvo::test
