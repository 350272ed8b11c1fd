// SPDX-License-Identifier: MIT
// zarvo-sysop answers --summary counts runs and distinct callers apart, and
// only answers with text; lines before the first header are no caller.
#include <gtest/gtest.h>

#include "door_sessions.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

TEST(Summary, RunsCallersAndAnswersAreCountedApart) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Anything?", ":", " A line or two.", "E"}));
  node.Write("ZARVO.ANS", "stray text\r\n");
  const Session runs[] = {
      {"ANN", "2026-05-17 10:00:00", {}, "x\rsome\r\r", ""},
      {"ANN", "2026-05-18 10:00:00", {}, "\r\r", ""},
      {"BOB", "2026-05-19 10:00:00", {"/NOINDENT"}, "\r\r", ""},
  };
  for (const Session& s : runs) EXPECT_EQ(PlaySession(node, s), 0);
  const SysopResult r = RunSysop(node.path(), {"answers", "--summary"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "3 runs by 2 callers, 3 complete, 0 flagged; 05-17-2026 10:00:00 to 05-19-2026 "
            "10:00:00\n"
            "lines before a file's first caller header, no caller's: ZARVO.ANS line 1\n"
            "\n"
            "1. Anything?\n"
            "   answered by 1\n"
            "\n"
            "2. A line or two.  (essay)\n"
            "   answered by 1\n");
}

// Each file is read in its own order: a block earlier than one before it
// says so.
TEST(Summary, BlocksOutOfDateOrderAreFlagged) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Anything?", ":"}));
  const Session runs[] = {
      {"LATE", "2026-05-18 10:00:00", {}, "a\r", ""},
      {"EARLY", "2026-05-17 10:00:00", {}, "b\r", ""},
      {"LATER", "2026-05-19 10:00:00", {}, "c\r", ""},
  };
  for (const Session& s : runs) EXPECT_EQ(PlaySession(node, s), 0);
  const SysopResult r = RunSysop(node.path(), {"answers", "--summary"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("3 runs by 3 callers, 3 complete, 1 flagged; 05-17-2026 10:00:00 to "
                                "05-19-2026 10:00:00\n"))
      << r.out;
  const SysopResult listing = RunSysop(node.path(), {"answers"});
  EXPECT_NE(listing.out.find("EARLY  05-17-2026 10:00:00  (ZARVO.ANS line 5, switches cannot be "
                             "told)\n  1. Anything?\n     b\n  ! out of date order: its "
                             "header is earlier than that of the block at ZARVO.ANS line 1 before "
                             "it in the file, so it is listed after it\n"),
            std::string::npos)
      << listing.out;
}

// "Answered" is one thing in every output: an accepted answer that is not
// empty, or an essay with text (ended or not).
TEST(Summary, TheReportPageCountsTheSameAnswers) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Anything?", ":", " Pick", "!Y N", " Essay", "E"}));
  const Session runs[] = {
      {"ANN", "2026-05-17 10:00:00", {}, "x\rY\rtext\r\r", ""},
      // An empty free answer and an empty essay are no answers.
      {"BOB", "2026-05-17 11:00:00", {}, "\rmaybe\rN\r\r", ""},
      // An essay cut by a hang-up still has its text.
      {"CAT", "2026-05-17 12:00:00", {}, "y\rY\rline one\rpartial", "partial"},
      // Only a rejected answer: question 2 is not answered.
      {"DAN", "2026-05-17 13:00:00", {}, "z\rmaybe", "maybe"},
  };
  for (const Session& s : runs) PlaySession(node, s);
  const SysopResult summary = RunSysop(node.path(), {"answers", "--summary"});
  const SysopResult page = RunSysop(node.path(), {"report", "--html", "page.html"});
  ASSERT_EQ(page.status, 0) << page.err;
  const std::string html = node.Read("page.html");
  for (const char* figure : {"1. Anything?\n   answered by 3\n", "2. Pick  [Y N]\n   answered by 3\n",
                             "3. Essay  (essay)\n   answered by 2\n"})
    EXPECT_NE(summary.out.find(figure), std::string::npos) << figure << summary.out;
  size_t at = 0;
  std::vector<std::string> figures;
  while ((at = html.find("Answered in ", at)) != std::string::npos) {
    figures.push_back(html.substr(at, html.find('.', at) - at));
    at += 12;
  }
  EXPECT_EQ(figures, (std::vector<std::string>{"Answered in 3 of 4 runs", "Answered in 3 of 4 runs",
                                               "Answered in 2 of 4 runs"}));
}

}  // namespace
}  // namespace zarvo::test
