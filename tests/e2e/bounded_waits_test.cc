// SPDX-License-Identifier: MIT
// The real door against hosts and peers that would hold it: a drop file
// that never ends a line or never comes, a connection that is never
// accepted. Every wait ends by its bound or at once on the host's signal
// or the sysop's Ctrl-C, and the terminal is put back.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

/// True once the door (not the harness's child before it runs the door)
/// holds a descriptor whose link starts with `target` (a path, or
/// "socket:"), looked for up to `seconds`.
bool HoldsDescriptor(DoorProcess& door, const std::string& target, double seconds = 10) {
  const double until = Now() + seconds;
  const std::string proc = "/proc/" + std::to_string(door.pid());
  const std::string dir = proc + "/fd";
  char doorBinary[PATH_MAX];
  const ssize_t size = realpath(ZARVO_BINARY, doorBinary) ? strlen(doorBinary) : -1;
  while (Now() < until) {
    char exe[512];
    const ssize_t n = readlink((proc + "/exe").c_str(), exe, sizeof exe);
    const bool running = n == size && std::string(exe, n) == doorBinary;
    if (DIR* d = running ? opendir(dir.c_str()) : nullptr) {
      bool found = false;
      while (dirent* e = readdir(d)) {
        char link[512];
        const ssize_t n = readlink((dir + "/" + e->d_name).c_str(), link, sizeof link - 1);
        if (n > 0 && std::string(link, n).rfind(target, 0) == 0) found = true;
      }
      closedir(d);
      if (found) return true;
    }
    door.Pump(0.02);  // the door's screens are read meanwhile
  }
  return false;
}

void ExpectTerminalRestored(const DoorProcess& door) {
  termios after;
  ASSERT_EQ(tcgetattr(door.localMaster(), &after), 0);
  EXPECT_TRUE(SameTerminalSettings(after, FreshPtySettings()));
}

TEST(BoundedWaits, ADropFileThatNeverEndsALineOrNeverComes) {
  const struct {
    const char* name;
    std::string file;  // named by ZARVO_DROPFILE, or SFDOORS.DAT
    std::function<void(const ScratchDir&)> setUp;
    std::string report;
  } cases[] = {
      {"SFDOORS.DAT is /dev/zero", "",
       [](const ScratchDir& d) {
         unlink((d.path() + "/SFDOORS.DAT").c_str());
         ASSERT_EQ(symlink("/dev/zero", (d.path() + "/SFDOORS.DAT").c_str()), 0);
       },
       "zarvo: SFDOORS.DAT line 1: longer than 65536 bytes\r\n"},
      {"DOOR32.SYS is /dev/zero", "DOOR32.SYS",
       [](const ScratchDir& d) {
         ASSERT_EQ(symlink("/dev/zero", (d.path() + "/DOOR32.SYS").c_str()), 0);
       },
       "zarvo: DOOR32.SYS line 1: longer than 65536 bytes\r\n"},
      {"SFDOORS.DAT is a FIFO nobody writes", "",
       [](const ScratchDir& d) {
         unlink((d.path() + "/SFDOORS.DAT").c_str());
         ASSERT_EQ(mkfifo((d.path() + "/SFDOORS.DAT").c_str(), 0600), 0);
       },
       "zarvo: SFDOORS.DAT has only 0 lines; 16 are needed\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node;
    c.setUp(node.dir);
    DoorProcess::Options o;
    if (!c.file.empty()) o.env["ZARVO_DROPFILE"] = node.dir.path() + "/" + c.file;
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(), 1);
    EXPECT_EQ(door.local(), c.report);
    ExpectTerminalRestored(door);
  }
}

TEST(BoundedWaits, AFifoDropFileWhoseWriterSaysNothingEndsOnTheHostsSignal) {
  NodeDir node;
  const std::string fifo = node.dir.path() + "/SFDOORS.DAT";
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The test holds the FIFO open for writing and writes nothing.
  const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  DoorProcess door(node.dir, {});
  ASSERT_TRUE(HoldsDescriptor(door, fifo));
  door.Kill(SIGTERM);
  EXPECT_EQ(door.Wait(), 143);
  EXPECT_EQ(door.local(), "");
  ExpectTerminalRestored(door);
  close(writer);
}

/// A listener whose accept queue is full: a further connection is never
/// accepted, and its connect waits.
struct FullListener {
  int listener = -1;
  int port = 0;
  std::vector<int> queued;
  FullListener() {
    listener = ListenOnLoopback(&port);
    if (listener < 0 || listen(listener, 0) != 0) {
      port = 0;
      return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    // A backlog of 0 queues one connection; a second one fills what is left.
    for (int i = 0; i < 2; ++i) {
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      queued.push_back(fd);
    }
  }
  ~FullListener() {
    for (int fd : queued) close(fd);
    close(listener);
  }
};

TEST(BoundedWaits, AConnectionNeverAcceptedEndsByItsBoundOrAtOnceOnAnEvent) {
  const struct {
    const char* name;
    int signal;  // 0: the bound ends it
    int status;
    std::string localEnd;
  } cases[] = {
      {"the bound", 0, 1, "cannot connect COM1 (tcp:127.0.0.1:$PORT): Connection timed out\r\n"},
      {"the host's SIGTERM", SIGTERM, 143, "is answering a Zarvo Questionaire\r\n"},
      {"the host's SIGHUP", SIGHUP, 129, "is answering a Zarvo Questionaire\r\n"},
      {"the sysop's Ctrl-C", SIGINT, 0,
       "Processing has been aborted by SYSOP\r\n" + kReturnMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FullListener peer;
    ASSERT_GT(peer.port, 0);
    NodeDir node;
    DoorProcess::Options o;
    o.env["ZARVO_COM1"] = "tcp:127.0.0.1:$PORT";
    o.env["PORT"] = std::to_string(peer.port);
    o.env["ZARVO_CONNECT_TIMEOUT"] = c.signal ? "60" : "1";
    DoorProcess door(node.dir, o);
    ASSERT_TRUE(HoldsDescriptor(door, "socket:"));
    const double start = Now();
    if (c.signal) door.Kill(c.signal);
    EXPECT_EQ(door.Wait(), c.status);
    EXPECT_LT(Now() - start, c.signal ? 3 : 4);
    EXPECT_TRUE(door.local().ends_with(c.localEnd)) << door.local();
    ExpectTerminalRestored(door);
  }
}

TEST(BoundedWaits, TheDoorsOwnFilesAsFifosOrDevicesAreRefusedAtOnce) {
  // Each would hold the door in its open or feed it without end.
  auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
  auto zero = [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); };
  const std::string notRegular = "is not a regular file\r\n";
  const struct {
    const char* file;
    std::function<void(const std::string&)> make;
    const char* args;
    int status;
    std::string localEnd;
  } cases[] = {
      {"zarvo.dat", fifo, "", 1, "zarvo: cannot open zarvo.dat: " + notRegular},
      {"zarvo.dat", zero, "/O", 1, "zarvo: cannot open zarvo.dat: " + notRegular},
      {"ZARVO.ANS", fifo, "", 3, "ZARVO.ANS cannot be written: " + notRegular + kReturnMessage},
      {"ZARVO.QUE", fifo, "", 3, "ZARVO.QUE cannot be opened: " + notRegular + kReturnMessage},
      {"ZARVO.QUE", zero, "", 3, "ZARVO.QUE cannot be opened: " + notRegular + kReturnMessage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.args);
    NodeDir node("0", "!\r\n");
    const std::string path = node.dir.path() + "/" + c.file;
    unlink(path.c_str());
    c.make(path);
    DoorProcess::Options o;
    if (*c.args) o.args = {c.args};
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(5), c.status);
    EXPECT_TRUE(door.local().ends_with(c.localEnd)) << door.local();
    ExpectTerminalRestored(door);
  }
}

}  // namespace
}  // namespace zarvo::test
