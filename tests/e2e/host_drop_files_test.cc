// SPDX-License-Identifier: MIT
// The door under today's board hosts: the same questionnaire played from each
// host's drop file gives the same bytes on both screens and in the answer
// file as from the equivalent SFDOORS.DAT; a caller on a socket the host
// passes (DOOR32.SYS) or one the door connects to (tcp:); bad drop files.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>

#include "e2e_support.h"
#include "host_drop_samples.h"

namespace zarvo::test {
namespace {

const std::string kScript = " Your name?\r\n!\r\n Own a modem? (Y N)\r\n!Y N\r\nGColour\r\nNPlain\r\n;\r\n";
const std::vector<std::pair<std::string, std::string>> kSteps = {
    {"Your name?\r\n", "Bob\r"}, {"(Y N)\r\n", "x\r"}, {"are: Y N\r\n", "y\r"},
    {"continue ", "\r"}};

std::string Lf(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

struct Played {
  int status = -1;
  std::string caller, local, answers;
};

enum class Line { kLocal, kPty, kSocket };

/// Plays the script with the drop file `name` holding `bytes` (written by
/// `write` when it needs the socket's number), the caller on `line`.
Played Play(Line line, const std::string& name,
         const std::function<std::string(int doorSocket)>& dropFile) {
  ScratchDir dir;
  dir.Write("ZARVO.QUE", kScript);
  DoorProcess::Options o;
  o.env["ZARVO_CONSOLE_CHARSET"] = "cp437";
  o.remotePty = line == Line::kPty;
  o.remoteSocket = line == Line::kSocket;
  // A local run has no port to map, and would say the mapping is unused.
  if (line == Line::kLocal) o.env["ZARVO_COM1"] = "";
  o.beforeStart = [&](int doorSocket) {
    dir.Write(name, dropFile(doorSocket));
    if (name != "SFDOORS.DAT") o.env["ZARVO_DROPFILE"] = dir.path() + "/" + name;
  };
  // The env is read after beforeStart runs.
  DoorProcess door(dir, o);
  for (const auto& [waitFor, keys] : kSteps) {
    const bool seen = line == Line::kLocal ? door.WaitLocal(waitFor) : door.WaitRemote(waitFor);
    EXPECT_TRUE(seen) << name << ": " << waitFor;
    line == Line::kLocal ? door.SendLocal(keys) : door.SendRemote(keys);
  }
  Played r;
  r.status = door.Wait();
  r.caller = door.remote();
  r.local = door.local();
  const std::string file = dir.Read("ZARVO.ANS");
  // The header's time differs from run to run: keep the name and the date.
  const size_t nameLine = file.find("\r\n", 3 + 80 + 2);
  r.answers = nameLine == std::string::npos
                  ? file
                  : file.substr(0, 3 + 80 + 2 + 22) + file.substr(nameLine);
  return r;
}

TEST(HostDropFilesE2E, EveryFormatPlaysAsTheSameSfDoorsRun) {
  const std::string name = "JANE DOE";
  struct Case {
    const char* what;
    Line line;
    std::string graphics;  // of the equivalent SFDOORS.DAT
    std::string file;
    std::function<std::string(int)> dropFile;
  };
  const std::vector<Case> cases = {
      {"DOOR.SYS local", Line::kLocal, "FALSE", "DOOR.SYS",
       [](int) { return CrLf(DoorSys({{1, "COM0:"}, {2, "0"}, {10, "JANE DOE"}, {20, "NG"}})); }},
      {"DOOR.SYS on COM1, LF line ends", Line::kPty, "TRUE", "door.sys",
       [](int) { return Lf(DoorSys({{10, "JANE DOE"}, {2, "2400"}})); }},
      {"DORINFO1.DEF local", Line::kLocal, "FALSE", "DORINFO1.DEF",
       [](int) { return CrLf(DorInfo({{4, "COM0"}, {10, "0"}})); }},
      {"DORINFO1.DEF on COM1", Line::kPty, "TRUE", "DORINFO1.DEF",
       [](int) { return CrLf(DorInfo({{5, "2400 BAUD,N,8,1"}})); }},
      {"DOOR32.SYS local", Line::kLocal, "FALSE", "DOOR32.SYS",
       [](int) { return CrLf(Door32({{1, "0"}, {6, "JANE DOE"}, {10, "0"}})); }},
      {"DOOR32.SYS telnet socket", Line::kSocket, "TRUE", "DOOR32.SYS",
       [](int fd) {
         return CrLf(Door32({{2, std::to_string(fd)}, {3, "2400"}, {6, ""}, {7, "JANE DOE"}}));
       }},
  };
  for (const Case& c : cases) {
    const std::string baud = c.line == Line::kLocal ? "0" : "2400";
    const Played sf = Play(c.line, "SFDOORS.DAT",
                        [&](int) { return DropFile(name, baud, "1", "45", c.graphics); });
    const Played host = Play(c.line, c.file, c.dropFile);
    EXPECT_EQ(sf.status, 0) << c.what << ": " << sf.local;
    EXPECT_EQ(host.status, 0) << c.what << ": " << host.local;
    EXPECT_EQ(host.caller, sf.caller) << c.what;
    EXPECT_EQ(host.local, sf.local) << c.what;
    EXPECT_EQ(host.answers, sf.answers) << c.what;
    EXPECT_NE(host.answers.find("1.     Bob\r\n2.     x\r\n    y\r\n"), std::string::npos) << c.what;
  }
}

TEST(HostDropFilesE2E, TcpConnectsToTheHostsPort) {
  int portNumber = 0;
  const int listener = ListenOnLoopback(&portNumber);
  ASSERT_GE(listener, 0);
  const std::string port = std::to_string(portNumber);

  NodeDir node("2400", " Your name?\r\n!\r\n");
  DoorProcess::Options o;
  o.env["ZARVO_COM1"] = "tcp:127.0.0.1:$PORT";  // as a host's substitution leaves it
  o.env["PORT"] = port;
  DoorProcess door(node.dir, o);
  const int line = AcceptWithin(listener, 10);
  close(listener);
  ASSERT_GE(line, 0) << door.local();
  door.AttachRemote(line);
  ASSERT_TRUE(door.WaitRemote("Your name?\r\n"));
  // A socket speaks telnet: the offer comes first.
  EXPECT_EQ(door.remote().rfind("\xff\xfb\x01\xff\xfb\x03", 0), 0u);
  door.SendRemote("Bob\r\n");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(node.Answers(), "1.     Bob\r\n");
  EXPECT_TRUE(door.remote().ends_with("Bob\r\n" + kReturnMessage));
}

TEST(HostDropFilesE2E, BadDropFilesAndLinesGetAReportNamingThem) {
  const std::string hugeLine(200 * 1024, 'x');
  const struct {
    const char* what;
    std::string file;
    std::string bytes;
    std::map<std::string, std::string> env;
    std::string report;
  } cases[] = {
      {"missing lines", "DOOR.SYS", CrLf(DoorSys({}, 8)), {},
       "zarvo: DOOR.SYS has only 8 lines; 20 are needed"},
      {"descriptor not open", "DOOR32.SYS", CrLf(Door32({{2, "77"}})), {},
       "zarvo: DOOR32.SYS line 2: descriptor 77 is not open"},
      {"letters for a descriptor", "DOOR32.SYS", CrLf(Door32({{2, "abc"}})), {},
       "zarvo: DOOR32.SYS line 2: not a descriptor number: abc"},
      {"huge line", "DORINFO1.DEF", hugeLine + "\r\n" + CrLf(DorInfo({})), {},
       "zarvo: DORINFO1.DEF line 1: longer than 65536 bytes"},
      {"unknown name", "CALLINFO.BBS", CrLf(DoorSys({})), {},
       "zarvo: ZARVO_DROPFILE="},
      {"missing file", "", "", {{"ZARVO_DROPFILE", "/nonexistent/DOOR.SYS"}},
       "zarvo: cannot open /nonexistent/DOOR.SYS: No such file or directory"},
      {"bad port setting", "DOOR.SYS", CrLf(DoorSys({})), {{"ZARVO_COM1", "fd:abc"}},
       "zarvo: ZARVO_COM1=fd:abc: not a descriptor number"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("ZARVO.QUE", ";\r\n");
    DoorProcess::Options o;
    if (!c.file.empty()) {
      dir.Write(c.file, c.bytes);
      o.env["ZARVO_DROPFILE"] = dir.path() + "/" + c.file;
    }
    for (const auto& [k, v] : c.env) o.env[k] = v;
    DoorProcess door(dir, o);
    EXPECT_EQ(door.Wait(), 1) << c.what;
    // Standard error shares the terminal with the local screen.
    EXPECT_NE(door.local().find(c.report), std::string::npos) << c.what << ": " << door.local();
    EXPECT_EQ(door.local().find("Please Wait"), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace zarvo::test
