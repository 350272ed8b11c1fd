// SPDX-License-Identifier: MIT
// The sync of an answer line comes after the caller's echo of Enter and the
// next prompt, and before the lock goes, before the door waits for a key
// and on every way the run ends. The door runs on the simulated screens
// with its answer file and register real files, appended to through the
// door's own file layer; every append call and every screen write and key
// wait goes into one log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "posix/files.h"
#include "pty_harness.h"

namespace zarvo::test {
namespace {

std::vector<std::string> gLog;
int gSyncs = 0;
int gSyncErrorAt = 0;  // the k-th fdatasync fails with EIO

/// Logs the append path's calls, for one case.
class LoggedCalls : public FileCalls {
 public:
  LoggedCalls() {
    gLog.clear();
    gSyncs = 0;
    gSyncErrorAt = 0;
  }
  int Lock(int fd, int command, struct flock* lock) override {
    const int r = fcntl(fd, command, lock);
    if (r == 0) gLog.push_back(lock->l_type == F_UNLCK ? "unlock" : "lock");
    return r;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    gLog.push_back("write:" + std::string(static_cast<const char*>(data), size));
    return write(fd, data, size);
  }
  int Sync(int fd) override {
    gLog.push_back("sync");
    if (++gSyncs == gSyncErrorAt) {
      errno = EIO;
      return -1;
    }
    return fdatasync(fd);
  }
};

class LoggedDisk : public SimPlatform {
 public:
  LoggedDisk(const ScratchDir& dir, FileCalls& calls) : dir_(dir), appends_(calls) {
    onWrite = [this](const Write& w) {
      gLog.push_back(w.channel + ":" + w.bytes);
      if (onScreen) onScreen(w);
    };
  }
  std::function<void(const Write&)> onScreen;
  Status OpenForAppending(const std::string& name, std::unique_ptr<AppendFile>* file) override {
    return appends_.Open(dir_.path() + "/" + name, file, AppendBounds{1000, 20000});
  }
  Status ReadRemote(int timeoutMs, int* byte) override {
    gLog.push_back("wait");
    return SimPlatform::ReadRemote(timeoutMs, byte);
  }

 private:
  const ScratchDir& dir_;
  AppendFiles appends_;
};

/// Every write to a file is synced before its lock goes, and before the
/// door waits for a key; nothing is left unsynced or locked at the end.
void ExpectSettledThroughout() {
  bool locked = false, unsynced = false;
  for (size_t i = 0; i < gLog.size(); ++i) {
    const std::string& e = gLog[i];
    SCOPED_TRACE("event " + std::to_string(i) + ": " + e);
    if (e == "lock") locked = true;
    if (e.starts_with("write:")) {
      EXPECT_TRUE(locked);
      unsynced = true;
    }
    if (e == "sync") unsynced = false;
    if (e == "unlock") {
      EXPECT_FALSE(unsynced);
      locked = false;
    }
    if (e == "wait") {
      EXPECT_FALSE(unsynced || locked);
    }
  }
  EXPECT_FALSE(unsynced);
  EXPECT_FALSE(locked);
}

size_t Find(const std::string& event, size_t from = 0) {
  for (size_t i = from; i < gLog.size(); ++i)
    if (gLog[i] == event) return i;
  ADD_FAILURE() << "no " << event << " after event " << from;
  return gLog.size();
}

size_t FindEnding(const std::string& prefix, const std::string& tail, size_t from = 0) {
  for (size_t i = from; i < gLog.size(); ++i)
    if (gLog[i].starts_with(prefix) && gLog[i].ends_with(tail)) return i;
  ADD_FAILURE() << "no " << prefix << "..." << tail << " after event " << from;
  return gLog.size();
}

TEST(SettledAppends, TheEchoOfEnterAndTheNextPromptGoOutBeforeTheSyncAndTheSyncBeforeTheUnlock) {
  ScratchDir dir;
  LoggedCalls logged;
  LoggedDisk sim(dir, logged);
  sim.files["SFDOORS.DAT"] = DropFile("CALLER ONE", "2400", "1", "45", "FALSE");
  sim.files["ZARVO.QUE"] = CrLf({" First?", ":", " Second?", ":", " Done."});
  sim.Type("Bob\rAnn\r");
  ASSERT_EQ(RunDoor(sim, ""), 0);
  EXPECT_TRUE(dir.Read("ZARVO.ANS").ends_with("1.     Bob\r\n2.     Ann\r\n"));
  ExpectSettledThroughout();
  const struct {
    const char* line;
    const char* next;  // what the door shows after its Enter
  } lines[] = {{"Bob\r\n", "Second?\r\n"}, {"Ann\r\n", "Done.\r\n"}};
  for (const auto& l : lines) {
    SCOPED_TRACE(l.line);
    const size_t written = FindEnding("write:", l.line);
    const size_t echo = Find(std::string(kRemote) + ":\r\n", written);
    const size_t next = Find(std::string(kRemote) + ":" + l.next, echo);
    Find(std::string(kLocal) + ":" + l.next, next);  // both screens before the disk
    const size_t sync = Find("sync", written);
    EXPECT_LT(next, sync);
    EXPECT_EQ(gLog[sync + 1], "unlock");
  }
}

TEST(SettledAppends, EveryWayOutSyncsTheLastLineAndLetsGoOfTheLock) {
  const std::string kEcho = "\r\n";
  const struct Case {
    const char* name;
    std::function<void(LoggedDisk&)> setUp;
    std::string keys;
    int status;
    bool lineKept;
    std::string localEnd;
  } cases[] = {
      {"the script ends", [](LoggedDisk&) {}, "Bob\rAnn\r", 0, true, kReturn},
      {"the caller's Ctrl-C at the next line", [](LoggedDisk&) {}, "Bob\r\x03", 0, true, kReturn},
      {"the host's signal as the echo goes out",
       [kEcho](LoggedDisk& sim) {
         sim.onScreen = [&sim, kEcho](const Write& w) {
           if (w.channel == kRemote && w.bytes == kEcho) sim.SignalNow(SIGTERM);
         };
       },
       "Bob\r", 128 + SIGTERM, true, ""},
      {"the sysop's key as the echo goes out",
       [kEcho](LoggedDisk& sim) {
         sim.onScreen = [&sim, kEcho](const Write& w) {
           if (w.channel == kRemote && w.bytes == kEcho) sim.PressSysopKeyNow();
         };
       },
       "Bob\r", 0, true, "Processing has been aborted by SYSOP\r\n" + kReturn},
      {"the line lost right after the echo",
       [kEcho](LoggedDisk& sim) {
         sim.onScreen = [&sim, kEcho](const Write& w) {
           if (w.channel == kRemote && w.bytes == kEcho) sim.remoteLostAtWrite = sim.remoteWrites + 1;
         };
       },
       "Bob\r", kExitRemoteLost, true, "Returning to Spitfire...\r\n"},
      {"the time runs out while the line is typed",
       [](LoggedDisk& sim) {
         sim.files["SFDOORS.DAT"] = DropFile("CALLER ONE", "2400", "1", "1", "FALSE");
       },
       "Bo", 0, true, "This questionaire is being interrupted..\r\n" + kReturn},
      {"the idle limit at the next line",
       [](LoggedDisk& sim) { sim.idleLimitSeconds = 5; }, "Bob\r", 0, true,
       "Inactivity time-out\r\n" + kReturn},
      {"a sync that fails as the host's signal arrives",
       [kEcho](LoggedDisk& sim) {
         gSyncErrorAt = 2;  // the header's is the first
         sim.onScreen = [&sim, kEcho](const Write& w) {
           if (w.channel == kRemote && w.bytes == kEcho) sim.SignalNow(SIGTERM);
         };
       },
       "Bob\r", kExitFileFailure, false,
       "ZARVO.ANS cannot be written: Input/output error\r\n" + kReturn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    LoggedCalls logged;
    LoggedDisk sim(dir, logged);
    sim.files["SFDOORS.DAT"] = DropFile("CALLER ONE", "2400", "1", "45", "FALSE");
    sim.files["ZARVO.QUE"] = CrLf({":", " Next?", ":"});
    c.setUp(sim);
    sim.Type(c.keys);
    if (std::string(c.name).starts_with("the time")) sim.Idle(70).Type("b\r");
    if (std::string(c.name).starts_with("the idle")) sim.Idle(10);
    EXPECT_EQ(RunDoor(sim, ""), c.status);
    const std::string file = dir.Read("ZARVO.ANS");
    EXPECT_TRUE(file.starts_with(" \r\n" + std::string(80, '-'))) << file;
    EXPECT_EQ(file.find("1.     Bob\r\n") != std::string::npos, c.lineKept) << file;
    EXPECT_TRUE(sim.Local().ends_with(c.localEnd)) << sim.Local();
    ExpectSettledThroughout();
  }
}

}  // namespace
}  // namespace zarvo::test
