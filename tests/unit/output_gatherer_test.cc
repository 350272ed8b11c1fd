// SPDX-License-Identifier: MIT
// The output gatherer with both screens writing into one file, so the order
// across the two screens shows: the caller's gathered bytes go out before
// the local screen's, a local screen's bytes held from before go out before
// the caller's next, a full gather goes out before more is taken, and
// nothing is gathered for a line that is not attached.
#include "posix/output_gatherer.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "pty_harness.h"
#include "posix/unique_fd.h"

namespace zarvo {
namespace {

struct Screens {
  test::ScratchDir dir;
  std::string path = dir.path() + "/screens";
  SavedTerminals saved;
  LocalScreen screen;
  RemoteWriter line;
  UniqueFd remoteFd;
  OutputGatherer out{line, screen};

  explicit Screens(bool attached) {
    screen.OpenSpectator(path, saved, false);
    screen.Gather(true);
    remoteFd.Reset(open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (attached) line.Attach(remoteFd.get(), "the line", nullptr, 1000);
  }
  ~Screens() {
    line.Detach();
    (void)screen.Close(saved);
  }
  std::string Seen() const { return dir.Read("screens"); }
  void Remote(const std::string& bytes) {
    size_t sent = 0;
    ASSERT_TRUE(out.Write(bytes, &sent, -1).ok);
    EXPECT_EQ(sent, bytes.size());
  }
  void Local(const std::string& bytes) { ASSERT_TRUE(screen.Write(bytes).ok); }
  void Flush() {
    bool done = false;
    ASSERT_TRUE(out.Flush(-1, &done).ok);
    EXPECT_TRUE(done);
  }
};

TEST(OutputGatherer, EachScreenGetsItsBytesInTheOrderTheDoorWroteThem) {
  Screens s(true);
  s.Remote("R1");
  s.Local("L1");
  EXPECT_EQ(s.Seen(), "");
  s.Flush();
  EXPECT_EQ(s.Seen(), "R1L1");
  // Held for the local screen before the caller's next bytes: it goes first.
  s.Local("L2");
  s.Remote("R2");
  EXPECT_EQ(s.Seen(), "R1L1L2");
  s.out.Reply("Y");
  s.Local("L3");
  s.Flush();
  EXPECT_EQ(s.Seen(), "R1L1L2R2YL3");
}

TEST(OutputGatherer, AFullGatherGoesOutBeforeMoreIsTaken) {
  Screens s(true);
  const std::string full(16 * 1024, 'a');
  s.Remote(full);
  EXPECT_EQ(s.Seen(), "");
  s.Remote("b");
  EXPECT_EQ(s.Seen(), full);
  s.out.Finish();
  EXPECT_EQ(s.Seen(), full + "b");
  // Finished: nothing is left to go.
  s.Flush();
  EXPECT_EQ(s.Seen(), full + "b");
}

TEST(OutputGatherer, NothingIsGatheredForALineThatIsNotAttached) {
  Screens s(false);
  s.Remote("R");
  s.Local("L");
  s.Flush();
  EXPECT_EQ(s.Seen(), "L");
}

}  // namespace
}  // namespace zarvo
