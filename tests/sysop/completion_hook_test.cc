// SPDX-License-Identifier: MIT
// The sysop's completion hook through the real door: what it is told on its
// input and in its environment on every way a run ends, that the door never
// waits for it, and that it is ended when it runs too long.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <sstream>

#include "e2e_support.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

const std::string kScript =
    " Do you own a modem? (Y N)\r\n"
    "!Y N\r\n"
    "@modem asked\r\n"
    ";\r\n"
    " Your speed?\r\n"
    ":\r\n"
    " Anything else? End with an empty line.\r\n"
    "E\r\n";

/// A FIFO in `dir` the test reads what the hook reports from. Opened
/// before the door starts, so the hook's writes never block; its end of
/// file tells that every process holding it for writing has ended.
class Fifo {
 public:
  Fifo(const ScratchDir& dir, const std::string& name) : path_(dir.path() + "/" + name) {
    mkfifo(path_.c_str(), 0600);
    fd_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  ~Fifo() { close(fd_); }
  const std::string& path() const { return path_; }
  /// Everything written until the writers closed it, or what came within
  /// `seconds`; *closed tells which.
  std::string ReadToEnd(double seconds, bool* closed = nullptr) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string got;
    bool eof = false;
    while (!eof && std::chrono::steady_clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (poll(&p, 1, static_cast<int>(std::max<int64_t>(0, left.count()))) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
      else if (n == 0) eof = true;
    }
    if (closed) *closed = eof;
    return got;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

/// The NAME=value lines of `env` output, as a map.
std::map<std::string, std::string> Environment(const std::string& text) {
  std::map<std::string, std::string> env;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return env;
}

/// The hook that tells the test its input and environment in one write,
/// as input, a line "--", then the ZARVO_ variables.
std::string RecordingHook(const Fifo& fifo) {
  return "{ cat; echo --; env | grep '^ZARVO_'; } > '" + fifo.path() + "'";
}

/// What `zarvo-sysop answers --json` says of the answer file's blocks.
std::vector<std::string> SysopJson(const ScratchDir& dir, const std::string& answers = "ZARVO.ANS") {
  const SysopResult r = RunSysop(dir.path(), {"answers", "--json", "--script",
                                              dir.path() + "/ZARVO.QUE", dir.path() + "/" + answers});
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

struct EndCase {
  std::string what;
  std::string minutes = "45";
  std::map<std::string, std::string> env;
  std::vector<std::string> wrapper;
  std::function<void(DoorProcess&)> act;
  int status = 0;
  std::string event, reason;
  std::string answers = "ZARVO.ANS";
};

TEST(CompletionHook, TellsEveryWayARunEndsWithTheBlockAsZarvoSysopReadsIt) {
  const std::vector<EndCase> cases = {
      {"completed", "45", {}, {},
       [](DoorProcess& d) { d.SendRemote("n\r\rfast\rwell\r\r"); }, 0, "completed", ""},
      // The node's own answer file, as ZARVO_ANSWERS names it.
      {"completed, answer file per node", "45", {{"ZARVO_ANSWERS", "node%N.ans"}}, {},
       [](DoorProcess& d) { d.SendRemote("n\r\rfast\rwell\r\r"); }, 0, "completed", "",
       "node7.ans"},
      {"caller's Ctrl-C", "45", {}, {},
       [](DoorProcess& d) { d.SendRemote("y\r\x03"); }, 0, "ended-early", "caller-ctrl-c"},
      {"sysop's Ctrl-C", "45", {}, {},
       [](DoorProcess& d) {
         d.SendRemote("y\r\r");
         ASSERT_TRUE(d.WaitRemote("Your speed?\r\n"));
         d.Kill(SIGINT);
       },
       0, "ended-early", "sysop"},
      {"idle", "45", {{"ZARVO_IDLE", "1"}}, {},
       [](DoorProcess& d) { d.SendRemote("y\r\r"); }, 0, "ended-early", "idle"},
      {"lost line", "45", {}, {},
       [](DoorProcess& d) {
         d.SendRemote("y\r\r");
         ASSERT_TRUE(d.WaitRemote("Your speed?\r\n"));
         d.HangUp();
       },
       2, "ended-early", "lost-line"},
      // A minute is a second on this clock; the time is up at the first
      // check, which finds the caller at the pause.
      {"time-out", "0.5", {}, {"faketime", "-f", "+0 x60"},
       [](DoorProcess& d) { d.SendRemote("y\r"); }, 0, "ended-early", "time-out"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    NodeDir node("2400", kScript, c.minutes);
    Fifo fifo(node.dir, "hook.fifo");
    DoorProcess::Options o;
    o.remotePty = true;
    o.env = c.env;
    o.env["ZARVO_ON_ANSWERS"] = RecordingHook(fifo);
    o.env["ZARVO_NODE"] = "7";
    o.wrapper = c.wrapper;
    DoorProcess door(node.dir, o);
    ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n")) << door.remote();
    c.act(door);
    EXPECT_EQ(door.Wait(30), c.status);
    if (c.status == 0) {
      EXPECT_TRUE(door.remote().ends_with(kReturnMessage));
    }
    bool closed = false;
    const std::string said = fifo.ReadToEnd(20, &closed);
    ASSERT_TRUE(closed) << said;
    const size_t split = said.find("\n--\n");
    ASSERT_NE(split, std::string::npos) << said;
    const std::vector<std::string> blocks = SysopJson(node.dir, c.answers);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(said.substr(0, split), blocks[0]);
    auto env = Environment(said.substr(split + 4));
    EXPECT_EQ(env["ZARVO_EVENT"], c.event);
    EXPECT_EQ(env["ZARVO_REASON"], c.reason);
    EXPECT_EQ(env["ZARVO_USER"], "CALLER ONE");
    EXPECT_EQ(env["ZARVO_NODE"], "7");
    EXPECT_EQ(env["ZARVO_ANSWER_FILE"], node.dir.path() + "/" + c.answers);
    EXPECT_EQ(env["ZARVO_EXIT_STATUS"], std::to_string(c.status));
  }
}

TEST(CompletionHook, RefusedCallerWritesNoBlockAndStartsNoHook) {
  NodeDir node("2400", kScript);
  node.dir.Write("zarvo.dat", "01-01-200010:00:00CALLER ONE\r\n");
  // A hook that runs makes the FIFO's writers come and go: an end of file.
  Fifo fifo(node.dir, "hook.fifo");
  DoorProcess::Options o;
  o.remotePty = true;
  o.args = {"/O"};
  o.env["ZARVO_ON_ANSWERS"] = RecordingHook(fifo);
  // A second run that completes: its hook is the only one.
  {
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(), 0);
  }
  o.args = {};
  node.dir.Write("zarvo.dat", "");
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n"));
  door.SendRemote("n\r\rfast\r\r");
  EXPECT_EQ(door.Wait(), 0);
  bool closed = false;
  const std::string said = fifo.ReadToEnd(20, &closed);
  ASSERT_TRUE(closed);
  // One block, one hook: the completed run's.
  EXPECT_EQ(said.find("ZARVO_EVENT="), said.rfind("ZARVO_EVENT=")) << said;
  EXPECT_NE(said.find("ZARVO_EVENT=completed"), std::string::npos) << said;
}

TEST(CompletionHook, CallerTextNeverReachesTheShell) {
  const std::string name = "EVE $(touch made1) `touch made2`; touch made3 \"'\\ \x9a";
  NodeDir node("2400", kScript);
  node.dir.Write("SFDOORS.DAT", DropFile(name, "2400", "1", "45", "FALSE"));
  Fifo fifo(node.dir, "hook.fifo");
  DoorProcess::Options o;
  o.remotePty = true;
  o.env["ZARVO_ON_ANSWERS"] = "printf '%s' \"$ZARVO_USER\" > '" + fifo.path() + "'";
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n"));
  door.SendRemote("$(touch made4)\ry\r\r`touch made5`\r\r");
  EXPECT_EQ(door.Wait(), 0);
  bool closed = false;
  // The name as UTF-8: code page 437's 0x9a is U+00DC.
  EXPECT_EQ(fifo.ReadToEnd(20, &closed), name.substr(0, name.size() - 1) + "\xc3\x9c");
  EXPECT_TRUE(closed);
  for (const char* made : {"made1", "made2", "made3", "made4", "made5"})
    EXPECT_FALSE(node.dir.Exists(made)) << made;
}

TEST(CompletionHook, TheDoorEndsWhileItsHookStillRuns) {
  NodeDir node("2400", kScript);
  Fifo started(node.dir, "started.fifo");
  const std::string release = node.dir.path() + "/release.fifo";
  mkfifo(release.c_str(), 0600);
  DoorProcess::Options o;
  o.remotePty = true;
  // The hook says it has started, then waits until the test lets it go.
  o.env["ZARVO_ON_ANSWERS"] =
      "echo started > '" + started.path() + "'; read x < '" + release + "'";
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n"));
  door.SendRemote("n\r\rfast\r\r");
  EXPECT_EQ(door.Wait(), 0);
  // The door has ended; its hook has started and is waiting still.
  EXPECT_EQ(started.ReadToEnd(20), "started\n");
  const int fd = open(release.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "go\n", 3), 3);
  close(fd);
}

TEST(CompletionHook, AHookThatRunsTooLongIsEndedWithWhatItStarted) {
  NodeDir node("2400", kScript);
  Fifo fifo(node.dir, "hook.fifo");
  DoorProcess::Options o;
  o.remotePty = true;
  o.env["ZARVO_HOOK_TIMEOUT"] = "1";
  // The shell and its sleep both hold the FIFO: its end of file comes when
  // both have been ended, long before the sleep is over.
  o.env["ZARVO_ON_ANSWERS"] = "exec 3> '" + fifo.path() + "'; echo started >&3; sleep 600";
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n"));
  door.SendRemote("n\r\rfast\r\r");
  EXPECT_EQ(door.Wait(), 0);
  bool closed = false;
  EXPECT_EQ(fifo.ReadToEnd(60, &closed), "started\n");
  EXPECT_TRUE(closed);
}

TEST(CompletionHook, AFailingHookChangesNothingTheCallerOrTheHostSees) {
  std::string screens[2][2];
  int status[2];
  for (int failing = 0; failing < 2; ++failing) {
    NodeDir node("2400", kScript);
    Fifo fifo(node.dir, "hook.fifo");
    DoorProcess::Options o;
    o.remotePty = true;
    o.env["ZARVO_ON_ANSWERS"] = failing ? "echo oops >&2; echo ran > '" + fifo.path() + "'; exit 3"
                                        : "echo ran > '" + fifo.path() + "'";
    DoorProcess door(node.dir, o);
    ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n"));
    door.SendRemote("n\r\rfast\r\r");
    status[failing] = door.Wait();
    EXPECT_EQ(fifo.ReadToEnd(20), "ran\n");
    screens[failing][0] = door.remote();
    // The header's date and time differ from run to run.
    screens[failing][1] = door.local();
  }
  EXPECT_EQ(status[0], 0);
  EXPECT_EQ(status[1], 0);
  EXPECT_EQ(screens[0][0], screens[1][0]);
  EXPECT_EQ(screens[0][1], screens[1][1]);
  EXPECT_EQ(screens[1][1].find("oops"), std::string::npos);
}

// With no system log, a failed hook is told in the file the door's standard
// error goes to; a terminal the host holds is never kept for it.
TEST(CompletionHook, WithoutASystemLogAFailedHookIsToldInTheDoorsErrorFile) {
  struct stat st;
  if (stat("/dev/log", &st) == 0) GTEST_SKIP() << "this machine has a system log";
  NodeDir node("2400", kScript);
  DoorProcess::Options o;
  o.remotePty = true;
  o.env["ZARVO_ON_ANSWERS"] = "echo oops >&2; exit 3";
  o.wrapper = {"/bin/sh", "-c", "exec \"$@\" 2>>errors.log", "sh"};
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n"));
  door.SendRemote("n\r\rfast\r\r");
  EXPECT_EQ(door.Wait(), 0);
  const std::string told = "zarvo: hook failed with exit status 3: echo oops >&2; exit 3\n";
  std::string notes;
  for (int i = 0; i < 200 && notes.find(told) == std::string::npos; ++i) {
    usleep(50 * 1000);
    notes = node.dir.Exists("errors.log") ? node.dir.Read("errors.log") : "";
  }
  EXPECT_NE(notes.find(told), std::string::npos) << notes;
  EXPECT_NE(notes.find("oops"), std::string::npos) << notes;
  EXPECT_EQ(door.local().find("hook failed"), std::string::npos);
}

TEST(CompletionHook, ZarvoSysopMailAndNetmailDeliverWhatTheDoorHandsThem) {
  NodeDir node("2400", kScript);
  node.dir.Write("SFDOORS.DAT", DropFile("J\x9aRGEN", "2400", "1", "45", "FALSE"));
  Fifo done(node.dir, "done.fifo");
  const std::string sendmail = node.dir.path() + "/sendmail";
  node.dir.Write("sendmail", "#!/bin/sh\ncat > '" + node.dir.path() + "/message'\n");
  chmod(sendmail.c_str(), 0755);
  mkdir((node.dir.path() + "/netmail").c_str(), 0755);
  DoorProcess::Options o;
  o.remotePty = true;
  o.env["ZARVO_SENDMAIL"] = sendmail;
  const std::string sysop = ZARVO_SYSOP_BINARY;
  o.env["ZARVO_ON_ANSWERS"] =
      "tee block.json | '" + sysop + "' mail sysop@localhost; '" + sysop +
      "' netmail netmail --to Sysop --from-addr 1:2/3 --to-addr 1:2/3 < block.json; echo $? > '" +
      done.path() + "'";
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("Do you own a modem? (Y N)\r\n"));
  door.SendRemote("y\r\rfast\rwell\r\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(done.ReadToEnd(20), "0\n");
  const std::string message = node.dir.Read("message");
  EXPECT_NE(message.find("\nContent-Transfer-Encoding: quoted-printable\n"), std::string::npos)
      << message;
  EXPECT_NE(message.find("\nSubject: =?UTF-8?B?"), std::string::npos) << message;
  EXPECT_NE(message.find("\n1. Do you own a modem? (Y N)\n   y\n"), std::string::npos) << message;
  const std::string msg = node.dir.Read("netmail/1.msg");
  ASSERT_GT(msg.size(), 190u);
  EXPECT_EQ(std::string(msg.c_str() + 72), "Zarvo: J\x9aRGEN answered the questionnaire");
}

TEST(CompletionHook, BadSettingsStopTheDoorBeforeTheCallersLineOpens) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ZARVO_HOOK_TIMEOUT", "2s"}, {"ZARVO_HOOK_TIMEOUT", "0"}, {"ZARVO_NODE", "x"},
      {"ZARVO_NODE", "0"}, {"ZARVO_NODE", "65536"}};
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name + "=" + value);
    NodeDir node("2400", kScript);
    DoorProcess::Options o;
    o.remotePty = true;
    o.env[name] = value;
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_NE(door.local().find("zarvo: " + name + "=" + value + ": not "), std::string::npos)
        << door.local();
    EXPECT_EQ(door.remote(), "");
    EXPECT_FALSE(node.dir.Exists("ZARVO.ANS"));
  }
}

}  // namespace
}  // namespace zarvo::test
