// SPDX-License-Identifier: MIT
// The look for continuation lines finds the same headers however the file
// is cut into ranges for threads: a mark on either side of a cut, across
// it, at the file's start, and one cut short by the file's end (not taken).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "answers/continued_run.h"
#include "pty_harness.h"

namespace zarvo::answers {
namespace {

std::string Mark(int second) {
  return "\n(continued from 06-02-2026 10:00:" + std::string(1, char('0' + second / 10)) +
         char('0' + second % 10) + ")";
}

TEST(ContinuedStamps, EveryCutFindsWhatOneRangeFinds) {
  test::ScratchDir dir;
  // Marks 1 to 47 bytes apart, after a run of padding that moves the cuts
  // to every place in and between them.
  std::string body;
  std::set<std::string> expected;
  for (int i = 1; i < 48; ++i) {
    body += std::string(static_cast<size_t>(i), 'x') + Mark(i);
    expected.insert("06-02-2026 10:00:" + Mark(i).substr(Mark(i).size() - 3, 2));
  }
  body += Mark(59).substr(0, 30);  // cut short by the end
  const std::string path = dir.path() + "/ZARVO.ANS";
  for (size_t pad = 0; pad < 200; ++pad) {
    // At the file's start, with no LF before it, a mark's text is none.
    dir.Write("ZARVO.ANS", Mark(58).substr(1) + std::string(pad, 'y') + body);
    for (const unsigned threads : {1u, 2u, 3u}) {
      std::set<std::string> stamps;
      const Status s = ContinuedStamps(path, &stamps, threads, 1);
      ASSERT_TRUE(s.ok) << s.message;
      EXPECT_EQ(stamps, expected) << threads << " threads, " << pad << " bytes of padding";
    }
  }
}

}  // namespace
}  // namespace zarvo::answers
