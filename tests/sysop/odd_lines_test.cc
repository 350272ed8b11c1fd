// SPDX-License-Identifier: MIT
// One odd line never hides the other callers: names the door takes from the
// drop file and writes (a NUL byte, 64 KiB long) and lines no door writes (an
// endless one) are reported at their line, and every other block is read.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "door_sessions.h"
#include "sanitized.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

const std::string kScript = CrLf({" Modem? (Y N)", "!Y N"});
const std::string kNulName("NUL\0NAME", 8);
const std::string kLongName(64 * 1024, 'L');

struct Node {
  ScratchDir dir;
  Node() {
    dir.Write("ZARVO.QUE", kScript);
    const std::string users[] = {"ANNA", kNulName, "BEN", kLongName, "CLARA"};
    int minute = 0;
    for (const std::string& user : users) {
      const std::string clock = "2026-06-01 10:0" + std::to_string(minute++) + ":00";
      EXPECT_EQ(PlaySession(dir, {user, clock, {}, "Y\r", ""}), 0) << user.size();
    }
  }
};

Node& Shared() {
  static Node* node = new Node;
  return *node;
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(nlohmann::json::parse(out.substr(start, end - start)));
  return lines;
}

TEST(OddLines, EveryCallerIsReadAndTheOddOnesAreFlaggedAtTheirLine) {
  ScratchDir& dir = Shared().dir;
  const std::string door = dir.Read("ZARVO.ANS");
  ASSERT_NE(door.find(kNulName + " 06-01-2026 10:01:00\r\n"), std::string::npos);
  ASSERT_NE(door.find(kLongName + " 06-01-2026 10:03:00\r\n"), std::string::npos);
  // A line no door writes, 5 MB without a line end, after BEN's answer.
  const size_t ben = door.find("BEN 06-01-2026");
  const size_t after = door.find("\r\n", door.find("\r\n", ben) + 2) + 2;
  dir.Write("endless.ans", door.substr(0, after) + std::string(5 << 20, 'z') + "\r\n" +
                               door.substr(after));
  const struct {
    std::string file;
    std::vector<std::string> flagsPerCaller;
  } cases[] = {
      {"ZARVO.ANS", {"", "line 7 holds a NUL byte", "", "", ""}},
      {"endless.ans",
       {"", "line 7 holds a NUL byte",
        "line 13 is longer than 1048576 bytes: only its start is read", "", ""}},
  };
  const std::string users[] = {"ANNA", "NUL\\x00NAME", "BEN", kLongName, "CLARA"};
  for (const auto& c : cases) {
    const SysopResult r = RunSysop(dir.path(), {"answers", "--json", c.file});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "");
    const auto blocks = JsonLines(r.out);
    ASSERT_EQ(blocks.size(), 5u) << r.out.substr(0, 2000);
    for (size_t i = 0; i < blocks.size(); ++i) {
      const auto& b = blocks[i];
      const std::string user = b["user"];
      EXPECT_EQ(user, i == 1 ? kNulName : users[i]) << i;
      EXPECT_EQ(b["entries"][0]["accepted"], "Y") << i;
      const std::string flag = c.flagsPerCaller[i];
      if (flag.empty()) {
        EXPECT_TRUE(b["flags"].empty()) << i << b["flags"].dump();
      } else {
        EXPECT_EQ(b["flags"][0], flag) << i << b["flags"].dump();
      }
    }
    // The listing shows the NUL, escaped.
    const SysopResult listing = RunSysop(dir.path(), {"answers", c.file});
    EXPECT_NE(listing.out.find("\"NUL\\x00NAME\"  06-01-2026 10:01:00"), std::string::npos);
    EXPECT_EQ(listing.status, 1);
  }
}

// A caller who was refused 100 million times: the block is read in bounded
// memory, its attempts counted, not kept, and the caller after it is read.
TEST(OddLines, AHundredMillionAttemptsReadInBoundedMemory) {
  ScratchDir dir;
  dir.Write("ZARVO.QUE", kScript);
  // Under a sanitizer there is no limit to keep; fewer lines tell the same.
  const size_t kAttempts = kSanitized ? 5'000'000 : 100'000'000;
  const std::string header = " \r\n" + std::string(80, '-') + "\r\n";
  {
    std::string big = header + "MANY 06-02-2026 10:00:00\r\n1. x\n";
    big.reserve(2 * kAttempts + 200);
    for (size_t i = 1; i < kAttempts; ++i) big += "x\n";
    big += "Y\r\n" + header + "AFTER 06-02-2026 11:00:00\r\n1. N\r\n";
    dir.Write("ZARVO.ANS", big);
  }
  const std::string limit = kSanitized ? "" : "ulimit -v 262144 && ";
  const std::string command = "cd '" + dir.path() + "' && " + limit + "exec '" +
                              ZARVO_SYSOP_BINARY "' answers --json >out 2>err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << dir.Read("err");
  const auto blocks = JsonLines(dir.Read("out"));
  ASSERT_EQ(blocks.size(), 2u) << dir.Read("err");
  const auto& entry = blocks[0]["entries"][0];
  EXPECT_EQ(entry["accepted"], "Y");
  EXPECT_EQ(entry["attempts"].size() + entry["notKept"].get<uint64_t>(), kAttempts + 1);
  EXPECT_EQ(blocks[0]["noindent"], true);
  EXPECT_EQ(blocks[0]["flags"].size(), 1u) << blocks[0]["flags"].dump();
  EXPECT_EQ(blocks[1]["user"], "AFTER");
  EXPECT_EQ(blocks[1]["entries"][0]["accepted"], "N");
}

// A page of a quarter of a million runs: each run's part of the page is
// made as it comes instead of held to the end, so memory stays bounded,
// and every run, essay and count is on the page, in order.
TEST(OddLines, AReportOfManyRunsIsMadeInBoundedMemory) {
  ScratchDir dir;
  dir.Write("ZARVO.QUE", CrLf({" Modem? (Y N)", "!Y N", " Tell us.", "E"}));
  const size_t kRuns = kSanitized ? 20'000 : 250'000;
  {
    const std::string header = " \r\n" + std::string(80, '-') + "\r\n";
    std::string answers;
    for (size_t i = 0; i < kRuns; ++i)
      answers += header + "CALLER " + std::to_string(i % 3) + " 06-02-2026 10:00:00\r\n1.     Y\r\n" +
                 "2.     essay number " + std::to_string(i) + "\r\n    \r\n";
    dir.Write("ZARVO.ANS", answers);
  }
  // Held whole, these runs take more than 128 MiB.
  const std::string limit = kSanitized ? "" : "ulimit -v 131072 && ";
  const std::string command = "cd '" + dir.path() + "' && " + limit + "exec '" +
                              ZARVO_SYSOP_BINARY "' report --html page.html 2>err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0) << dir.Read("err");
  const std::string page = dir.Read("page.html");
  const std::string runs = std::to_string(kRuns);
  EXPECT_NE(page.find("<p class=\"totals\">3 callers, " + runs + " runs: " + runs + " complete,"),
            std::string::npos);
  EXPECT_NE(page.find("An essay; " + runs + " runs have text."), std::string::npos);
  size_t articles = 0;
  for (size_t at = page.find("<article>"); at != std::string::npos; at = page.find("<article>", at + 1))
    ++articles;
  EXPECT_EQ(articles, kRuns);
  // Each essay twice, in order: under its question, then in its run's
  // article, the last essay in the last article.
  const std::string first = "<p>essay number 0</p>";
  const std::string last = "<p>essay number " + std::to_string(kRuns - 1) + "</p>";
  const size_t callers = page.find("<section id=\"callers\"");
  ASSERT_NE(callers, std::string::npos);
  EXPECT_LT(page.find(first), page.find(last));
  EXPECT_LT(page.find(last), callers);
  EXPECT_GT(page.find(first, callers), callers);
  EXPECT_GT(page.rfind(last), page.rfind("<article>"));
}

}  // namespace
}  // namespace zarvo::test
