// SPDX-License-Identifier: MIT
// The real door the way today's board hosts start it: the caller on standard
// input and output (a pseudo-terminal the host relays) or on an inherited
// socket speaking telnet. The caller must see what a serial caller sees.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "e2e_support.h"
#include "codec/telnet.h"

namespace zarvo::test {
namespace {

using namespace std::string_literals;

const std::string& kReturn = kReturnMessage;
const std::string kAbort = "Processing has been aborted by SYSOP\r\n";
const std::string kLost =
    "An error has occurred while waiting for input\r\n"
    "Probably cause is carrier has been lost\r\n"
    "Returning to Spitfire...\r\n";

const std::string kScript =
    " Your name?\r\n!\r\n Own a modem? (Y N)\r\n!Y N\r\n Bye \xff\r\n;\r\n";

enum class Line { kSerial, kStdio, kSocket };

/// Wait until the caller's screen shows `text`, then send each write in
/// turn, letting the door take each one before the next.
struct Step {
  std::string waitFor;
  std::vector<std::string> writes;
};

struct Outcome {
  int status = -1;
  std::string caller;   // bytes on the caller's side, as sent
  std::string localScreen;  // bytes on the local screen
  std::string answers;
  std::string registered;
};

const char kSpectatorFile[] = "spectator.txt";

class Node {
 public:
  explicit Node(const std::string& script = kScript, const std::string& graphics = "FALSE") {
    dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", graphics));
    dir.Write("ZARVO.QUE", script);
  }
  std::string spectatorPath() const { return dir.path() + "/" + kSpectatorFile; }

  DoorProcess::Options OptionsFor(Line line,
                                  const std::map<std::string, std::string>& env = {}) const {
    DoorProcess::Options o;
    o.env = {{"ZARVO_CONSOLE_CHARSET", "cp437"}};
    if (line == Line::kSerial) o.remotePty = true;
    if (line == Line::kSocket) o.remoteSocket = true;
    if (line == Line::kStdio) {
      o.env["ZARVO_COM1"] = "stdio";
      o.env["ZARVO_CONSOLE"] = spectatorPath();
    }
    for (const auto& [k, v] : env) o.env[k] = v;
    return o;
  }

  ScratchDir dir;
};

/// The caller's side of the door, whichever line it is on.
class Caller {
 public:
  Caller(DoorProcess& door, Line line) : door_(door), line_(line) {}
  bool Wait(const std::string& text, double seconds = 10) {
    return line_ == Line::kStdio ? door_.WaitLocal(text, seconds)
                                 : door_.WaitRemote(text, seconds);
  }
  void Send(const std::string& bytes) {
    line_ == Line::kStdio ? door_.SendLocal(bytes) : door_.SendRemote(bytes);
  }
  const std::string& screen() const {
    return line_ == Line::kStdio ? door_.local() : door_.remote();
  }

 private:
  DoorProcess& door_;
  Line line_;
};

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(80)); }

Outcome Play(Line line, const std::vector<Step>& steps,
         const std::map<std::string, std::string>& env = {}, const std::string& script = kScript) {
  Node node(script);
  DoorProcess door(node.dir, node.OptionsFor(line, env));
  Caller caller(door, line);
  for (const Step& step : steps) {
    EXPECT_TRUE(caller.Wait(step.waitFor)) << step.waitFor << " not in: " << caller.screen();
    for (const std::string& w : step.writes) {
      caller.Send(w);
      if (step.writes.size() > 1) Settle();
    }
  }
  Outcome run;
  run.status = door.Wait();
  run.caller = caller.screen();
  run.localScreen = line == Line::kStdio ? node.dir.Read(kSpectatorFile) : door.local();
  run.answers = node.dir.Read("ZARVO.ANS");
  run.registered = node.dir.Read("zarvo.dat");
  return run;
}

/// The answers after the caller's header (whose date and time differ).
std::string AnswersAfterHeader(const std::string& file) {
  const size_t at = file.find("\r\n1. ");
  return at == std::string::npos ? "<no answers>" : file.substr(at);
}

std::string Undouble255(std::string bytes) {
  for (size_t at = 0; (at = bytes.find("\xff\xff", at)) != std::string::npos; ++at)
    bytes.erase(at, 1);
  return bytes;
}

const std::vector<Step> kPlainSteps = {
    {"Your name?\r\n", {"Bob\r"}},
    {"Own a modem? (Y N)\r\n", {"x\r"}},
    {"Valid responses are: Y N\r\n", {"y\r"}},
    {"Press ENTER to continue ", {"\r"}},
};

TEST(BoardHostsE2E, StdioCallerAndMirrorMatchASerialRun) {
  const Outcome serial = Play(Line::kSerial, kPlainSteps);
  ASSERT_EQ(serial.status, 0) << serial.localScreen;
  const Outcome stdio = Play(Line::kStdio, kPlainSteps);
  EXPECT_EQ(stdio.status, 0) << stdio.localScreen;
  EXPECT_EQ(stdio.caller, serial.caller);
  EXPECT_EQ(stdio.localScreen, serial.localScreen);
  EXPECT_EQ(stdio.localScreen.rfind("CALLER ONE is answering a Zarvo Questionaire\r\n", 0), 0u);
  EXPECT_TRUE(stdio.caller.ends_with("Bye \xff\r\nPress ENTER to continue " + kReturn));
  EXPECT_EQ(stdio.caller.find("is answering"), std::string::npos);
  EXPECT_EQ(AnswersAfterHeader(stdio.answers), AnswersAfterHeader(serial.answers));
  EXPECT_NE(stdio.answers.find("\r\n1.     Bob\r\n"), std::string::npos);
  EXPECT_TRUE(stdio.registered.ends_with("CALLER ONE\r\n"));
}

TEST(BoardHostsE2E, StdioEndsByCtrlCOrSignalsAndRestoresTheTerminal) {
  const termios fresh = FreshPtySettings();
  const std::string pause = "Press ENTER to continue ";
  const struct {
    const char* name;
    std::function<void(DoorProcess&)> act;
    int status;
    std::string callerEnd, localEnd;
  } cases[] = {
      {"caller's Ctrl-C is a character", [](DoorProcess& d) { d.SendLocal("\x03"); }, 0,
       pause + kReturn, pause + " \r\n" + kReturn},
      {"sysop's SIGINT", [](DoorProcess& d) { d.Kill(SIGINT); }, 0, pause + kAbort + kReturn,
       pause + kAbort + kReturn},
      {"host's SIGHUP ends at once", [](DoorProcess& d) { d.Kill(SIGHUP); }, 128 + SIGHUP,
       pause, pause},
  };
  for (const auto& c : cases) {
    Node node(";\r\n");
    // A regular file as spectator is appended to.
    node.dir.Write(kSpectatorFile, "earlier run\r\n");
    DoorProcess door(node.dir, node.OptionsFor(Line::kStdio));
    ASSERT_TRUE(door.WaitLocal(pause)) << c.name << ": " << door.local();
    termios during;
    ASSERT_EQ(tcgetattr(door.localMaster(), &during), 0);
    EXPECT_FALSE(during.c_lflag & (ISIG | ECHO | ICANON)) << c.name;
    EXPECT_FALSE(during.c_iflag & (ICRNL | IXON)) << c.name;
    EXPECT_FALSE(during.c_oflag & OPOST) << c.name;
    c.act(door);
    EXPECT_EQ(door.Wait(), c.status) << c.name;
    EXPECT_TRUE(door.local().ends_with(c.callerEnd)) << c.name << ": " << door.local();
    const std::string spectator = node.dir.Read(kSpectatorFile);
    EXPECT_EQ(spectator.rfind("earlier run\r\nCALLER ONE is answering", 0), 0u) << c.name;
    EXPECT_TRUE(spectator.ends_with(c.localEnd)) << c.name << ": " << spectator;
    termios after;
    ASSERT_EQ(tcgetattr(door.localMaster(), &after), 0);
    EXPECT_TRUE(SameTerminalSettings(after, fresh)) << c.name;
  }
}

TEST(BoardHostsE2E, StdioHangUpIsALostLineAndKeepsTheAnswers) {
  Node node;
  DoorProcess door(node.dir, node.OptionsFor(Line::kStdio));
  ASSERT_TRUE(door.WaitLocal("Your name?\r\n"));
  door.SendLocal("Bob\r");
  ASSERT_TRUE(door.WaitLocal("Own a modem? (Y N)\r\n"));
  door.SendLocal("Y");
  ASSERT_TRUE(door.WaitLocal("(Y N)\r\nY"));
  door.HangUpLocal();
  EXPECT_EQ(door.Wait(), 2);
  const std::string spectator = node.dir.Read(kSpectatorFile);
  EXPECT_TRUE(spectator.ends_with("(Y N)\r\nY\r\n" + kLost)) << spectator;
  EXPECT_TRUE(node.dir.Read("ZARVO.ANS").ends_with("\r\n1.     Bob\r\n2. \r\n"));
  EXPECT_EQ(node.dir.Read("zarvo.dat"), "");
}

TEST(BoardHostsE2E, StdioSpectatorMayBeAFifoThatAMonitorReads) {
  Node node(";\r\n");
  const std::string fifo = node.dir.path() + "/monitor";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The monitor is there before the door starts; what the door writes fits
  // in the pipe, so it is read once the door has ended.
  const int monitor = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(monitor, 0);
  const std::vector<std::string> spectators = {fifo, node.spectatorPath()};
  for (const std::string& spectator : spectators) {
    DoorProcess door(node.dir, node.OptionsFor(Line::kStdio, {{"ZARVO_CONSOLE", spectator}}));
    ASSERT_TRUE(door.WaitLocal("Press ENTER to continue ")) << spectator;
    door.SendLocal("\r");
    EXPECT_EQ(door.Wait(), 0) << spectator;
  }
  std::string monitored;
  char buffer[4096];
  for (ssize_t n; (n = read(monitor, buffer, sizeof buffer)) > 0;)
    monitored.append(buffer, static_cast<size_t>(n));
  close(monitor);
  EXPECT_EQ(monitored, node.dir.Read(kSpectatorFile));
  EXPECT_TRUE(monitored.ends_with("Press ENTER to continue  \r\n" + kReturn));
}

TEST(BoardHostsE2E, StdioWithoutSpectatorShowsTheCallerOnly) {
  Node node(";\r\n");
  DoorProcess door(node.dir, node.OptionsFor(Line::kStdio, {{"ZARVO_CONSOLE", ""}}));
  ASSERT_TRUE(door.WaitLocal("Press ENTER to continue "));
  door.SendLocal("\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.local().ends_with("Press ENTER to continue " + kReturn));
  EXPECT_EQ(door.local().find("is answering"), std::string::npos);
  EXPECT_FALSE(node.dir.Exists(kSpectatorFile));
}

// What a telnet client does: answer the offer, report its terminal type in a
// sub-negotiation that arrives in pieces, send CR NUL or CR LF for Enter.
const std::vector<Step> kTelnetSteps = {
    {std::string(kTelnetOffer), {"\xff\xfd\x01\xff\xfd\x03\xff\xfb\x18"}},
    {"Your name?\r\n",
     {"\xff\xfa\x18\x00" "AN"s, "SI\xff\xf0", "Bo\xff\xff", "b\r\0"s}},
    {"Own a modem? (Y N)\r\n", {"x\r\n"}},
    {"Valid responses are: Y N\r\n", {"\xff\xfd", "\x03y\r\0"s}},
    {"Press ENTER to continue ", {"\r\0"s}},
};

TEST(BoardHostsE2E, TelnetSocketCallerAnswersAsASerialCallerDoes) {
  const Outcome serial = Play(Line::kSerial, kPlainSteps);
  ASSERT_EQ(serial.status, 0) << serial.localScreen;
  const Outcome socket = Play(Line::kSocket, kTelnetSteps);
  EXPECT_EQ(socket.status, 0) << socket.localScreen;
  // The offer comes first; a 255 for the caller is doubled.
  ASSERT_EQ(socket.caller.rfind(std::string(kTelnetOffer), 0), 0u);
  EXPECT_NE(socket.caller.find("Bye \xff\xff\r\n"), std::string::npos);
  EXPECT_EQ(Undouble255(socket.caller.substr(kTelnetOffer.size())), serial.caller);
  EXPECT_EQ(socket.localScreen, serial.localScreen);
  EXPECT_EQ(AnswersAfterHeader(socket.answers), AnswersAfterHeader(serial.answers));
  EXPECT_NE(socket.answers.find("\r\n1.     Bob\r\n"), std::string::npos);
  EXPECT_TRUE(socket.registered.ends_with("CALLER ONE\r\n"));
}

TEST(BoardHostsE2E, SocketWithTelnetOffIsARawLine) {
  const Outcome serial = Play(Line::kSerial, kPlainSteps);
  const Outcome socket = Play(Line::kSocket, kPlainSteps, {{"ZARVO_TELNET", "off"}});
  EXPECT_EQ(socket.status, 0) << socket.localScreen;
  EXPECT_EQ(socket.caller, serial.caller);
  EXPECT_NE(socket.caller.find("Bye \xff\r\n"), std::string::npos);
  EXPECT_EQ(AnswersAfterHeader(socket.answers), AnswersAfterHeader(serial.answers));
}

TEST(BoardHostsE2E, ClientClosingIsALostLineAndKeepsTheAnswers) {
  Node node;
  DoorProcess door(node.dir, node.OptionsFor(Line::kSocket));
  ASSERT_TRUE(door.WaitRemote("Your name?\r\n"));
  door.SendRemote("Bob\r\0"s);
  ASSERT_TRUE(door.WaitRemote("Own a modem? (Y N)\r\n"));
  door.SendRemote("Y");
  ASSERT_TRUE(door.WaitLocal("(Y N)\r\nY"));
  door.HangUp();
  EXPECT_EQ(door.Wait(), 2);
  EXPECT_TRUE(door.local().ends_with("(Y N)\r\nY\r\n" + kLost)) << door.local();
  EXPECT_EQ(door.remote().find("Please Wait"), std::string::npos);
  EXPECT_TRUE(node.dir.Read("ZARVO.ANS").ends_with("\r\n1.     Bob\r\n2. \r\n")) << node.dir.Read("ZARVO.ANS");
  EXPECT_EQ(node.dir.Read("zarvo.dat"), "");
}

TEST(BoardHostsE2E, Utf8RemoteCharsetDrawsTheBannerBoxInUtf8) {
  const std::string script = " \xc9\xcd\xbb\r\n;\r\n";  // a box corner in a script line too
  const std::vector<Step> steps = {{"Press ENTER to continue ", {"\r"}}};
  for (Line line : {Line::kStdio, Line::kSocket}) {
    SCOPED_TRACE(line == Line::kStdio ? "stdio" : "socket");
    const Outcome cp437 = Play(line, steps, {}, script);
    const Outcome utf8 = Play(line, steps, {{"ZARVO_REMOTE_CHARSET", "utf8"}}, script);
    EXPECT_EQ(utf8.status, 0) << utf8.localScreen;
    // The banner's top corners and rule, its sides, and the script's corner.
    for (const char8_t* drawn : {u8"╒══", u8"══╕", u8"│ ", u8"╔═╗"}) {
      const std::string bytes(reinterpret_cast<const char*>(drawn));
      EXPECT_NE(utf8.caller.find(bytes), std::string::npos) << bytes;
      EXPECT_EQ(cp437.caller.find(bytes), std::string::npos) << bytes;
    }
    EXPECT_NE(cp437.caller.find("\xd5\xcd\xcd"), std::string::npos);
    EXPECT_NE(cp437.caller.find("\xc9\xcd\xbb"), std::string::npos);
    // Only the remote line changes: the local screen keeps code page 437.
    EXPECT_EQ(utf8.localScreen, cp437.localScreen);
    EXPECT_NE(utf8.localScreen.find("\xc9\xcd\xbb"), std::string::npos);
  }
}

/// The lowest `count` descriptor numbers from 3 up that a door started now
/// finds free: closed here, or closed on exec.
std::vector<int> FreeInTheDoor(int count) {
  std::vector<int> free;
  for (int fd = 3; static_cast<int>(free.size()) < count; ++fd) {
    const int flags = fcntl(fd, F_GETFD);
    if (flags < 0 || (flags & FD_CLOEXEC)) free.push_back(fd);
  }
  return free;
}

TEST(BoardHostsE2E, DescriptorsTheDoorHoldsItselfAreNoCallersLine) {
  // The door's first two descriptors are its wake-up pipe, the third its
  // own description of the local screen; a pipe the test passes is neither
  // a terminal nor a socket.
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  const int inherited = fcntl(ends[0], F_DUPFD, 64);  // not close-on-exec
  ASSERT_GE(inherited, 64);
  const std::vector<int> own = FreeInTheDoor(3);
  const struct {
    int fd;
    std::string fault;
  } cases[] = {{own[0], "is the door's own"},
               {own[1], "is the door's own"},
               {own[2], "is the door's own"},
               {inherited, "is neither a terminal nor a socket"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fd);
    Node node;
    DoorProcess::Options o;
    const std::string n = std::to_string(c.fd);
    o.env = {{"ZARVO_COM1", "fd:" + n}};
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_TRUE(door.local().ends_with("zarvo: cannot use COM1 (fd:" + n + "): descriptor " + n +
                                       " " + c.fault + "\r\n"))
        << door.local();
    EXPECT_EQ(door.local().find("Please Wait"), std::string::npos);
  }
  close(inherited);
  close(ends[0]);
  close(ends[1]);
}

TEST(BoardHostsE2E, DescriptorThatIsNotOpenIsAFailureReport) {
  Node node;
  DoorProcess::Options o;
  o.env = {{"ZARVO_COM1", "fd:987"}};
  DoorProcess door(node.dir, o);
  EXPECT_EQ(door.Wait(), 1);
  EXPECT_TRUE(door.local().ends_with("zarvo: cannot use COM1 (fd:987): Bad file descriptor\r\n"))
      << door.local();
  EXPECT_EQ(door.local().find("Please Wait"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::test

namespace zarvo::test {
namespace {

TEST(BoardHostsE2E, StdioFailureReportGoesToTheLocalScreenNotTheCaller) {
  Node node(";\r\n");
  ASSERT_EQ(mkdir((node.dir.path() + "/zarvo.dat").c_str(), 0755), 0);
  DoorProcess door(node.dir, node.OptionsFor(Line::kStdio));
  EXPECT_EQ(door.Wait(), 1);
  EXPECT_EQ(door.local(), "");  // the caller's screen
  EXPECT_TRUE(node.dir.Read(kSpectatorFile)
                  .ends_with("CALLER ONE is answering a Zarvo Questionaire\r\n"
                             "zarvo: cannot open zarvo.dat: Is a directory\r\n"));
}

}  // namespace
}  // namespace zarvo::test
