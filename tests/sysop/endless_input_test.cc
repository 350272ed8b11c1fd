// SPDX-License-Identifier: MIT
// zarvo-sysop on input that never ends a line or never ends at all: a
// device, a pipe fed without end, binary bytes after the callers' blocks.
// Each is a finding that names the file (and the offset of the NUL), in
// bounded time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "door_sessions.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

struct Ended {
  int status = -1;
  std::string err;
  double seconds = 0;
};

/// Runs `shell` (a zarvo-sysop command line, $Z the binary) in `dir` under a
/// 30 s time-out; status 124 is the time-out.
Ended RunBounded(const ScratchDir& dir, const std::string& shell) {
  const std::string command = "cd '" + dir.path() + "' && Z='" ZARVO_SYSOP_BINARY "' timeout 30 sh -c '" +
                              shell + "' >/dev/null 2>err";
  const double start = Now();
  const int st = std::system(command.c_str());
  Ended e;
  e.seconds = Now() - start;
  e.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  e.err = dir.Read("err");
  return e;
}

TEST(EndlessInput, DevicesPipesAndBinaryTailsAreFindingsInBoundedTime) {
  ScratchDir dir;
  const std::string script = CrLf({" Modem? (Y N)", "!Y N"});
  dir.Write("ZARVO.QUE", script);
  ASSERT_EQ(PlaySession(dir, {"ANNA", "2026-06-01 10:00:00", {}, "Y\r", ""}), 0);
  const std::string answers = dir.Read("ZARVO.ANS");
  // The callers' blocks, then 2 MiB of NUL bytes without a line end.
  dir.Write("tail.ans", answers + std::string(2 << 20, '\0'));
  const std::string nulAt0 = "line 1: a NUL byte at offset 0 and no line end in 1048576 bytes: a binary file, no ";
  const struct {
    std::string shell;
    std::string err;
  } cases[] = {
      {"$Z answers /dev/zero", "zarvo-sysop: /dev/zero " + nulAt0 + "answer file\n"},
      {"$Z answers --register /dev/zero ZARVO.ANS", "zarvo-sysop: /dev/zero " + nulAt0 + "register\n"},
      {"$Z register /dev/zero", "zarvo-sysop: /dev/zero " + nulAt0 + "register\n"},
      {"$Z answers /dev/urandom",
       "zarvo-sysop: /dev/urandom: no end in the first 67108864 bytes of this device: this is no "
       "answer file\n"},
      {"cat /dev/zero | $Z answers /dev/stdin", "zarvo-sysop: /dev/stdin " + nulAt0 + "answer file\n"},
      {"yes | tr -d \"\\n\" | $Z answers /dev/stdin",
       "zarvo-sysop: /dev/stdin line 1: no line end in 67108864 bytes from a pipe: this is no answer "
       "file\n"},
      {"$Z answers tail.ans", "zarvo-sysop: tail.ans line " +
                                  std::to_string(std::count(answers.begin(), answers.end(), '\n') + 1) +
                                  ": a NUL byte at offset " + std::to_string(answers.size()) +
                                  " and no line end in 1048576 bytes: a binary file, no answer file\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shell);
    const Ended e = RunBounded(dir, c.shell);
    EXPECT_EQ(e.status, 2) << e.err;
    EXPECT_LT(e.seconds, 20);
    EXPECT_EQ(e.err, c.err);
  }
}

}  // namespace
}  // namespace zarvo::test
