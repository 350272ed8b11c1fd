// SPDX-License-Identifier: MIT
// Appends to the answer file and the register through the real file layer,
// with its system calls made to fail as file systems do: locks refused (an
// NFS mount without its lock service), short writes, a sync or a close that
// fails. Never an unlocked append, never a torn line, never a run that
// passes for complete when its lines may be lost. Also the run's limit on
// the bytes it adds to the answer file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "door_fixture.h"
#include "posix/files.h"
#include "pty_harness.h"

namespace zarvo::test {
namespace {

/// What the injected calls do; reset for every case.
struct Faults {
  int lockError = 0;          // every fcntl lock call fails with this
  int linkError = 0;          // every link() fails with this
  size_t writePiece = 0;      // a write takes at most this many bytes (0: all)
  int writeErrorAt = 0;       // the k-th write call fails with ENOSPC
  int syncErrorAt = 0;        // the k-th fdatasync fails with EIO
  std::string closeErrorName;  // close() of the file with this name fails with EIO
  int writes = 0, syncs = 0;
  std::vector<std::string> links;  // link() targets
  bool lockedWhileWriting = true;  // every write saw its lock file (when locks are refused)
};
Faults gFaults;

/// True when the lock file beside the descriptor's file exists.
bool LockFileHeld(int fd) {
  char link[512];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link);
  return n > 0 && access((std::string(link, n) + ".lock").c_str(), F_OK) == 0;
}

/// The faulty calls, for one case.
class InjectedCalls : public FileCalls {
 public:
  InjectedCalls() { gFaults = Faults{}; }
  int Lock(int fd, int command, struct flock* lock) override {
    if (gFaults.lockError) {
      errno = gFaults.lockError;
      return -1;
    }
    return fcntl(fd, command, lock);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    ++gFaults.writes;
    if (gFaults.lockError && !LockFileHeld(fd)) gFaults.lockedWhileWriting = false;
    if (gFaults.writes == gFaults.writeErrorAt) {
      errno = ENOSPC;
      return -1;
    }
    if (gFaults.writePiece) size = std::min(size, gFaults.writePiece);
    return write(fd, data, size);
  }
  int Sync(int fd) override {
    if (++gFaults.syncs == gFaults.syncErrorAt) {
      errno = EIO;
      return -1;
    }
    return fdatasync(fd);
  }
  int Close(int fd) override {
    char link[512];
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(self.c_str(), link, sizeof link);
    const bool fails = !gFaults.closeErrorName.empty() && n > 0 &&
                       std::string(link, n).ends_with("/" + gFaults.closeErrorName);
    close(fd);
    if (!fails) return 0;
    errno = EIO;
    return -1;
  }
  int Link(const char* from, const char* to) override {
    gFaults.links.push_back(to);
    if (gFaults.linkError) {
      errno = gFaults.linkError;
      return -1;
    }
    return link(from, to);
  }
};

/// A simulated node whose answer file and register are real files in a
/// scratch directory, appended to through the door's own file layer.
class DiskAppendPlatform : public SimPlatform {
 public:
  DiskAppendPlatform(const ScratchDir& dir, FileCalls& calls) : dir_(dir), appends_(calls) {}
  AppendBounds bounds{1000, 20000};
  Status OpenForAppending(const std::string& name, std::unique_ptr<AppendFile>* file) override {
    return appends_.Open(dir_.path() + "/" + name, file, bounds);
  }

 private:
  const ScratchDir& dir_;
  AppendFiles appends_;
};

const std::string kAnsweredLines = "1.     Y\r\n2.     Bob\r\n";

struct Case {
  const char* name;
  std::function<void(const ScratchDir&)> setUp;
  int status;
  std::string answers;     // after the header; "<no header>" when it is not whole
  bool registered;
  std::string localEnd;    // how the local screen ends, or the failure report
  bool lockFileUsed;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    InjectedCalls injected;
    c.setUp(dir);
    DiskAppendPlatform sim(dir, injected);
    sim.files["SFDOORS.DAT"] = DropFile("CALLER ONE", "2400", "1", "45", "FALSE");
    sim.files["ZARVO.QUE"] = CrLf({"!", ":"});
    sim.Type("Y\rBob\r");
    const int status = RunDoor(sim, "");
    EXPECT_EQ(status, c.status);
    const std::string file = dir.Read("ZARVO.ANS");
    const std::string header = " \r\n" + std::string(80, '-') + "\r\nCALLER ONE 05-17-2026 10:00:00\r\n";
    if (c.answers == "<no header>") {
      EXPECT_EQ(file, "");
    } else {
      EXPECT_EQ(file, header + c.answers);
    }
    EXPECT_EQ(dir.Read("zarvo.dat").ends_with("CALLER ONE\r\n"), c.registered);
    if (status == kExitFailure) EXPECT_EQ(sim.report, c.localEnd);
    else EXPECT_TRUE(sim.Local().ends_with(c.localEnd)) << sim.Local();
    EXPECT_TRUE(gFaults.lockedWhileWriting);
    EXPECT_EQ(!gFaults.links.empty(), c.lockFileUsed);
    for (const std::string& target : gFaults.links) EXPECT_TRUE(target.ends_with(".lock")) << target;
    // No lock file is left behind, and none of the door's own.
    EXPECT_FALSE(dir.Exists("ZARVO.ANS.lock") && c.status == 0);
    EXPECT_FALSE(dir.Exists("zarvo.dat.lock"));
  }
}

void AgeFile(const std::string& path, int seconds) {
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[0].tv_sec -= seconds;
  times[1].tv_sec -= seconds;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(DurableAppends, LocksRefusedByTheFileSystemTakeALockFileBesideTheTarget) {
  const std::string ansLock = "ZARVO.ANS.lock";
  RunCases({
      {"ENOLCK", [](const ScratchDir&) { gFaults.lockError = ENOLCK; }, 0, kAnsweredLines, true,
       kReturn, true},
      {"EOPNOTSUPP", [](const ScratchDir&) { gFaults.lockError = EOPNOTSUPP; }, 0,
       kAnsweredLines, true, kReturn, true},
      {"a stale lock file is broken by its age",
       [ansLock](const ScratchDir& d) {
         gFaults.lockError = ENOLCK;
         d.Write(ansLock, "");
         AgeFile(d.path() + "/" + ansLock, 60);
       },
       0, kAnsweredLines, true, kReturn, true},
      {"a lock file another node holds is waited for up to the bound",
       [ansLock](const ScratchDir& d) {
         gFaults.lockError = ENOLCK;
         d.Write(ansLock, "");
       },
       kExitFileFailure, "<no header>", false,
       "/ZARVO.ANS.lock held by another process for more than 1 s\r\n" + kReturn,
       true},
      {"neither lock works: no append at all",
       [](const ScratchDir&) {
         gFaults.lockError = ENOLCK;
         gFaults.linkError = EPERM;
       },
       kExitFileFailure, "<no header>", false, "Operation not permitted\r\n" + kReturn, true},
      {"another fcntl failure is a failure", [](const ScratchDir&) { gFaults.lockError = EBADF; },
       kExitFileFailure, "<no header>", false,
       "ZARVO.ANS cannot be written: cannot lock: Bad file descriptor\r\n" + kReturn, false},
  });
}

TEST(DurableAppends, FailedWritesSyncsAndClosesCutTheLineBackAndEndTheRunAsAFailure) {
  RunCases({
      {"writes of 7 bytes at a time", [](const ScratchDir&) { gFaults.writePiece = 7; }, 0,
       kAnsweredLines, true, kReturn, false},
      {"a short write, then a full disk",
       [](const ScratchDir&) {
         gFaults.writePiece = 5;
         gFaults.writeErrorAt = 26;  // the header takes 24 writes: inside the first answer
       },
       kExitFileFailure, "", false, "ZARVO.ANS cannot be written: No space left on device\r\n" + kReturn,
       false},
      {"the header's sync fails", [](const ScratchDir&) { gFaults.syncErrorAt = 1; },
       kExitFileFailure, "<no header>", false,
       "ZARVO.ANS cannot be written: Input/output error\r\n" + kReturn, false},
      {"the second answer's sync fails", [](const ScratchDir&) { gFaults.syncErrorAt = 3; },
       kExitFileFailure, "1.     Y\r\n", false,
       "ZARVO.ANS cannot be written: Input/output error\r\n" + kReturn, false},
      {"the register's sync fails", [](const ScratchDir&) { gFaults.syncErrorAt = 4; },
       kExitFailure, kAnsweredLines, false, "cannot write zarvo.dat: Input/output error", false},
      {"the answer file's close fails",
       [](const ScratchDir&) { gFaults.closeErrorName = "ZARVO.ANS"; }, kExitFileFailure,
       kAnsweredLines, false, "ZARVO.ANS cannot be written: Input/output error\r\n" + kReturn,
       false},
      {"the register's close fails",
       [](const ScratchDir&) { gFaults.closeErrorName = "zarvo.dat"; }, kExitFailure,
       kAnsweredLines, true, "cannot write zarvo.dat: Input/output error", false},
  });
}

TEST(AnswerLimit, ACallerWhoPastesEndlesslyIsReturnedToTheBoardWithWhatWasWritten) {
  const std::string header = " \r\n" + std::string(80, '-') + "\r\nCALLER ONE 05-17-2026 10:00:00\r\n";
  // Refused attempts, kept as the door keeps them: the number on the first.
  const std::string first = "1.     X\r\n", again = "    X\r\n";
  const std::string end = "Answer limit reached\r\n" + kReturn;
  const struct {
    const char* name;
    int64_t limit;
    std::string file;  // all the run added
  } cases[] = {
      {"the header does not fit", static_cast<int64_t>(header.size()) - 1, ""},
      {"the header just fits", static_cast<int64_t>(header.size()), header},
      {"room for four attempts and a part",
       static_cast<int64_t>(header.size() + first.size() + 3 * again.size() + 4),
       header + first + again + again + again},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    f.Script({"!Y"});
    f.sim.maxAnswerBytes = c.limit;
    std::string paste;
    for (int i = 0; i < 50; ++i) paste += "X\r";
    f.sim.Type(paste);
    EXPECT_EQ(f.Run(), 0);
    EXPECT_EQ(f.sim.files["ZARVO.ANS"], c.file);
    EXPECT_TRUE(f.sim.Remote().ends_with(end)) << f.sim.Remote();
    EXPECT_TRUE(f.sim.Local().ends_with(end)) << f.sim.Local();
    EXPECT_EQ(f.sim.files["zarvo.dat"], "");
  }
}

}  // namespace
}  // namespace zarvo::test
