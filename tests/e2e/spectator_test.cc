// SPDX-License-Identifier: MIT
// The local screen given by ZARVO_CONSOLE is a spectator: a FIFO whose
// reader quits or stops reading, or a terminal, never ends or stalls the
// caller's run, and the terminal's settings are as they were after every
// exit path. With the caller on standard input and output nothing is written
// to standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

/// A script that writes far more than a pipe holds before each question.
std::string LongScript() {
  std::string script;
  for (int i = 0; i < 3000; ++i) script += " line " + std::to_string(i) + " of the long text\r\n";
  return script + " Your name?\r\n!\r\n" + script + ";\r\n";
}

DoorProcess::Options StdioCaller(const std::string& spectator) {
  DoorProcess::Options o;
  o.env = {{"ZARVO_COM1", "stdio"}, {"ZARVO_CONSOLE", spectator}};
  return o;
}

std::string Drain(int fd) {
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  return out;
}

TEST(Spectator, FifoReaderThatQuitsOrStopsNeverHoldsTheCaller) {
  for (const bool quits : {true, false}) {
    const char* what = quits ? "reader quits" : "reader stops reading";
    NodeDir node("2400", LongScript());
    const std::string fifo = node.dir.path() + "/monitor";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int monitor = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(monitor, 0);
    DoorProcess door(node.dir, StdioCaller(fifo));
    ASSERT_TRUE(door.WaitLocal("Your name?\r\n")) << what;
    if (quits) {
      EXPECT_NE(Drain(monitor).find("is answering a Zarvo Questionaire"), std::string::npos);
      close(monitor);
      monitor = -1;
    }
    door.SendLocal("Bob\r");
    ASSERT_TRUE(door.WaitLocal("Press ENTER to continue ")) << what;
    door.SendLocal("\r");
    EXPECT_EQ(door.Wait(), 0) << what;
    EXPECT_TRUE(door.local().ends_with("Press ENTER to continue " + kReturnMessage)) << what;
    EXPECT_EQ(door.local().find("zarvo:"), std::string::npos) << what;
    EXPECT_EQ(node.Answers(), "1.     Bob\r\n") << what;
    EXPECT_TRUE(node.Registered()) << what;
    if (monitor >= 0) {
      // What the pipe took is the start of the screen, whole.
      const std::string seen = Drain(monitor);
      EXPECT_EQ(seen.rfind("CALLER ONE is answering a Zarvo Questionaire\r\n", 0), 0u);
      close(monitor);
    }
  }
}

TEST(Spectator, TheAnswerFileOrTheRegisterIsRefusedAsTheLocalScreen) {
  const std::string earlier = "an earlier caller's block\r\n";
  const struct {
    const char* what;
    std::function<std::string(const ScratchDir&)> spectator;  // the path given
    const char* file;  // the file that must stay as it was
  } cases[] = {
      {"the answer file", [](const ScratchDir& d) { return d.path() + "/ZARVO.ANS"; }, "ZARVO.ANS"},
      {"the register through a link of its own",
       [](const ScratchDir& d) {
         const std::string link = d.path() + "/screen";
         EXPECT_EQ(::link((d.path() + "/zarvo.dat").c_str(), link.c_str()), 0);
         return link;
       },
       "zarvo.dat"},
      {"the answer file's name in another case, not made yet",
       [](const ScratchDir& d) {
         unlink((d.path() + "/ZARVO.ANS").c_str());
         return d.path() + "/zarvo.ans";
       },
       "ZARVO.ANS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NodeDir node("2400", "!\r\n");
    node.dir.Write("ZARVO.ANS", earlier);
    node.dir.Write("zarvo.dat", earlier);
    const std::string spectator = c.spectator(node.dir);
    const std::string before = node.dir.Read(c.file);
    DoorProcess door(node.dir, StdioCaller(spectator));
    EXPECT_EQ(door.Wait(), 1);
    // Nothing for the caller; the report goes to the system log.
    EXPECT_EQ(door.local(), "");
    EXPECT_EQ(node.dir.Read(c.file), before);
    EXPECT_FALSE(node.dir.Exists("zarvo.ans"));
  }
}

TEST(Spectator, ATerminalKeepsItsSettingsAfterEveryExitPath) {
  const struct {
    const char* what;
    std::function<void(DoorProcess&)> end;
    int status;
  } cases[] = {
      {"normal end", [](DoorProcess& d) { d.SendLocal("\r"); }, 0},
      {"caller's Ctrl-C", [](DoorProcess& d) { d.SendLocal("\x03"); }, 0},
      {"host's SIGTERM", [](DoorProcess& d) { d.Kill(SIGTERM); }, 128 + SIGTERM},
      {"caller hangs up", [](DoorProcess& d) { d.HangUpLocal(); }, 2},
  };
  for (const auto& c : cases) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    NodeDir node("2400", ";\r\n");
    DoorProcess door(node.dir, StdioCaller(ttyname(slave)));
    ASSERT_TRUE(door.WaitLocal("Press ENTER to continue ")) << c.what;
    c.end(door);
    EXPECT_EQ(door.Wait(), c.status) << c.what;
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameTerminalSettings(before, after)) << c.what;
    const std::string screen = Drain((fcntl(master, F_SETFL, O_NONBLOCK), master));
    EXPECT_NE(screen.find("Press ENTER to continue "), std::string::npos) << c.what;
    close(slave);
    close(master);
  }
}

TEST(Spectator, WithTheCallerOnStandardStreamsReportsStayOffTheirScreen) {
  const struct {
    const char* what;
    bool dropFile;
    std::string spectator;  // relative to the node; "" for none
    std::string report;   // expected in the spectator file
  } cases[] = {
      {"missing drop file, spectator file", false, "screen.txt", "zarvo: cannot open SFDOORS.DAT"},
      {"missing drop file, no spectator", false, "", ""},
      {"spectator that cannot be made", true, "no/such/dir/screen", ""},
  };
  for (const auto& c : cases) {
    NodeDir node("2400", ";\r\n");
    if (!c.dropFile) unlink((node.dir.path() + "/SFDOORS.DAT").c_str());
    const std::string spectator = c.spectator.empty() ? "" : node.dir.path() + "/" + c.spectator;
    DoorProcess door(node.dir, StdioCaller(spectator));
    if (c.dropFile) {
      // The caller is served without a local screen.
      ASSERT_TRUE(door.WaitLocal("Press ENTER to continue ")) << c.what;
      door.SendLocal("\r");
      EXPECT_EQ(door.Wait(), 0) << c.what;
    } else {
      EXPECT_EQ(door.Wait(), 1) << c.what;
    }
    EXPECT_EQ(door.local().find("zarvo:"), std::string::npos) << c.what << ": " << door.local();
    if (!c.report.empty()) {
      EXPECT_NE(node.dir.Read(c.spectator).find(c.report), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace zarvo::test
