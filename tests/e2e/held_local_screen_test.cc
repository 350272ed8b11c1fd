// SPDX-License-Identifier: MIT
// While a caller is on a line, the local screen's bytes may be held back for
// a moment; they must all arrive, and a local screen that fails while bytes
// are held must still end the door with a report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

/// Reads from fd until `text` has been seen or the time is up.
bool ReadUntil(int fd, std::string* got, const std::string& text, int ms = 10000) {
  while (got->find(text) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    got->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

TEST(HeldLocalScreen, ALocalScreenLostWhileTheCallerTypesEndsTheDoorWithAReport) {
  ScratchDir dir;
  dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", "FALSE"));
  dir.Write("ZARVO.QUE", ":\r\n");
  int master, slave;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  termios raw;
  tcgetattr(slave, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave, TCSANOW, &raw);
  int screen[2], errors[2];
  ASSERT_EQ(pipe(screen), 0);
  ASSERT_EQ(pipe(errors), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(screen[1], 1);
    dup2(errors[1], 2);
    close(screen[0]);
    close(errors[0]);
    close(master);
    const std::string com1 = std::string("ZARVO_COM1=") + name;
    char* envp[] = {const_cast<char*>(com1.c_str()), const_cast<char*>("ZARVO_COM2=/nonexistent"),
                    nullptr};
    char* argv[] = {const_cast<char*>(ZARVO_BINARY), nullptr};
    execve(ZARVO_BINARY, argv, envp);
    _exit(127);
  }
  close(slave);
  close(screen[1]);
  close(errors[1]);
  std::string local, remote, report;
  ASSERT_TRUE(ReadUntil(screen[0], &local, "zarvo.ans has been opened successfully\r\n"));
  ASSERT_EQ(write(master, "abc", 3), 3);
  ASSERT_TRUE(ReadUntil(master, &remote, "terminates ZARVO...\r\nabc"));
  // The echo reaches the local screen too, a moment later.
  ASSERT_TRUE(ReadUntil(screen[0], &local, "successfully\r\nabc"));
  close(screen[0]);  // the local screen goes away
  ASSERT_EQ(write(master, "d", 1), 1);
  ASSERT_TRUE(ReadUntil(master, &remote, "abcd"));
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 500 && ended == 0; ++i) {
    ended = waitpid(pid, &status, WNOHANG);
    if (ended == 0) usleep(20000);
  }
  if (ended == 0) kill(pid, SIGKILL), waitpid(pid, &status, 0);
  ASSERT_EQ(ended, pid) << "the door did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  ReadUntil(errors[0], &report, "\n", 2000);
  EXPECT_EQ(report, "zarvo: cannot write to the local screen: Broken pipe\n");
  EXPECT_EQ(dir.Read("zarvo.dat"), "");
  close(errors[0]);
  close(master);
}

}  // namespace
}  // namespace zarvo::test

namespace zarvo::test {
namespace {

TEST(HeldLocalScreen, ALocalFirstMessageStillReachesTheLocalScreenFirst) {
  // With the remote line on the door's own terminal, both screens land in
  // one stream in the order they were written.
  ScratchDir dir;
  dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", "FALSE"));
  dir.Write("ZARVO.QUE", "!Y N\r\n");
  DoorProcess::Options o;
  o.env["ZARVO_COM1"] = "/dev/tty";
  DoorProcess door(dir, o);
  ASSERT_TRUE(door.WaitLocal("zarvo.ans has been opened successfully\r\n"));
  door.SendLocal("x");
  ASSERT_TRUE(door.WaitLocal("successfully\r\nx"));
  door.SendLocal("\r");
  const std::string invalid = "Invalid Response - Valid responses are: Y N\r\n";
  ASSERT_TRUE(door.WaitLocal(invalid + invalid)) << door.local();
  door.SendLocal("Y\r");
  EXPECT_EQ(door.Wait(), 0);
  // And the return message: local screen first, both before the closes.
  EXPECT_TRUE(door.local().ends_with(
      kReturnMessage + kReturnMessage));
}

}  // namespace
}  // namespace zarvo::test
