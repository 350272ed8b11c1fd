// SPDX-License-Identifier: MIT
// The real door under an address-space limit, with a file-size limit that
// cuts a write to the answer file short, and with the answer file locked by
// another process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "e2e_support.h"
#include "sanitized.h"

namespace zarvo::test {
namespace {

const std::string kOpened =
    "Zarvo.que has been opened successfully\r\nzarvo.ans has been opened successfully\r\n";

TEST(MemoryLimits, AScriptLineLargerThanTheAddressSpace) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory does not fit the limit";
  const termios fresh = FreshPtySettings();
  const std::string big(64 << 20, 'N');
  const struct {
    const char* name;
    char type;
    int status;
    std::string localEnd;
  } cases[] = {
      // Display lines are shown piece by piece, byte for byte.
      {"display line", 'x', 0, big + "\r\n" + kReturnMessage},
      // Other lines are read whole: the door ends in order.
      {"valid-response list", '!', 1, kOpened + "zarvo: out of memory\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("0", std::string(1, c.type) + big + "\r\n");
    DoorProcess::Options o;
    o.wrapper = {"sh", "-c", "ulimit -v 32768 && exec \"$@\"", "sh"};
    DoorProcess door(node.dir, o);
    EXPECT_EQ(door.Wait(30), c.status);
    EXPECT_TRUE(door.local().ends_with(c.localEnd))
        << door.local().substr(door.local().size() > 200 ? door.local().size() - 200 : 0);
    termios after;
    ASSERT_EQ(tcgetattr(door.localMaster(), &after), 0);
    EXPECT_TRUE(SameTerminalSettings(after, fresh));
  }
}

TEST(DiskLimits, AnAppendCutShortByAFullDiskLeavesNoTornLine) {
  const std::string before = "an earlier caller's block\r\n";
  const std::string header = " \r\n" + std::string(80, '-') + "\r\nCALLER ONE 05-17-2026 10:00:00\r\n";
  const struct {
    const char* name;
    size_t room;  // bytes the file may still grow by
    size_t kept;  // of what the door wrote
  } cases[] = {
      {"inside the header", 50, 0},
      {"inside the first answer", header.size() + 4, header.size()},
  };
  // The door gets the same short write whether the host left SIGXFSZ at
  // its default (which would kill it) or ignored it.
  for (const char* disposition : {"-", "''"})
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", SIGXFSZ " + disposition);
    NodeDir node("0", "!\r\n");
    node.dir.Write("ZARVO.ANS", before);
    DoorProcess::Options o;
    o.wrapper = {"sh", "-c", std::string("trap ") + disposition + " XFSZ && exec prlimit --fsize=" +
                                 std::to_string(before.size() + c.room) + " -- \"$@\"",
                 "sh"};
    DoorProcess door(node.dir, o);
    ASSERT_TRUE(door.WaitLocal(kOpened));
    // A header that does not fit ends the run before any key is read; a key
    // sent after the end would echo on the restored terminal.
    if (c.kept > 0) door.SendLocal("Y\r");
    EXPECT_EQ(door.Wait(), 3);
    termios after;
    ASSERT_EQ(tcgetattr(door.localMaster(), &after), 0);
    EXPECT_TRUE(SameTerminalSettings(after, FreshPtySettings()));
    EXPECT_TRUE(door.local().ends_with("ZARVO.ANS cannot be written: File too large\r\n" +
                                       kReturnMessage))
        << door.local();
    const std::string file = node.dir.Read("ZARVO.ANS");
    ASSERT_EQ(file.size(), before.size() + c.kept) << file;
    EXPECT_TRUE(file.starts_with(before));
    // Whole lines only: the header when it fitted, nothing of the answer.
    EXPECT_TRUE(file.substr(before.size()).starts_with(header.substr(0, c.kept).substr(0, 90)));
    EXPECT_TRUE(file.ends_with("\r\n"));
    EXPECT_FALSE(node.Registered());
  }
}

TEST(DiskLimits, AnAnswerFileLockedByAnotherNodeIsWaitedFor) {
  NodeDir node("0", "!\r\n");
  node.dir.Write("ZARVO.ANS", "");
  const int fd = open((node.dir.path() + "/ZARVO.ANS").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
  DoorProcess door(node.dir, {});
  ASSERT_TRUE(door.WaitLocal(kOpened));
  // The header waits for the lock.
  door.WaitLocal("<never>", 0.3);
  EXPECT_EQ(node.dir.Read("ZARVO.ANS"), "");
  EXPECT_EQ(waitpid(door.pid(), nullptr, WNOHANG), 0);
  close(fd);
  door.SendLocal("Y\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(node.Answers(), "1.     Y\r\n");
  EXPECT_TRUE(node.Registered());
}

TEST(DiskLimits, ALockHeldPastTheBoundEndsTheRunAsAFailureNamingTheFile) {
  const struct {
    const char* file;
    int status;
    std::string localEnd;
  } cases[] = {
      {"ZARVO.ANS", 3,
       "ZARVO.ANS cannot be written: the lock held by another process for more than 1 s\r\n" +
           kReturnMessage},
      {"zarvo.dat", 1,
       "zarvo: cannot write zarvo.dat: the lock held by another process for more than 1 s\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    NodeDir node("0", "!\r\n");
    node.dir.Write(c.file, "");
    const int fd = open((node.dir.path() + "/" + c.file).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
    DoorProcess::Options o;
    o.env["ZARVO_LOCK_TIMEOUT"] = "1";
    DoorProcess door(node.dir, o);
    ASSERT_TRUE(door.WaitLocal(kOpened));
    door.SendLocal("Y\r");
    EXPECT_EQ(door.Wait(), c.status);
    EXPECT_TRUE(door.local().ends_with(c.localEnd)) << door.local();
    EXPECT_EQ(node.dir.Read(c.file), "");
    EXPECT_FALSE(node.Registered());
    close(fd);
  }
}

TEST(DiskLimits, ACallerPastingWithoutEndStopsAtTheAnswerLimit) {
  NodeDir node("2400", "!Y\r\n");
  DoorProcess::Options o;
  o.remotePty = true;
  o.env["ZARVO_MAX_ANSWER_BYTES"] = "4096";
  DoorProcess door(node.dir, o);
  ASSERT_TRUE(door.WaitRemote("terminates ZARVO...\r\n"));
  // Refused attempts, as fast as the remote line takes them, until the door ends.
  std::string paste;
  for (int i = 0; i < 200; ++i) paste += "X\r";
  while (!door.WaitRemote("Answer limit reached", 0.05) &&
         waitpid(door.pid(), nullptr, WNOHANG) == 0)
    door.SendRemote(paste);
  EXPECT_EQ(door.Wait(), 0);
  const std::string end = "Answer limit reached\r\n" + kReturnMessage;
  EXPECT_TRUE(door.remote().ends_with(end)) << door.remote().substr(door.remote().size() - 200);
  EXPECT_TRUE(door.local().ends_with(end)) << door.local().substr(door.local().size() - 200);
  const std::string file = node.dir.Read("ZARVO.ANS");
  EXPECT_LE(file.size(), 4096u);
  EXPECT_GT(file.size(), 4096u - 8);  // stopped by the limit, not before it
  EXPECT_TRUE(file.ends_with("    X\r\n"));
  EXPECT_FALSE(node.Registered());
}

}  // namespace
}  // namespace zarvo::test
