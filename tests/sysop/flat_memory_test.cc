// SPDX-License-Identifier: MIT
// The summary and the report page of a file of tens of megabytes take about
// the peak memory they take for one of a megabyte (the child's own peak, by
// wait4), and still count every distinct caller exactly: callers who come
// back long after, past what the count keeps in memory, count once.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace zarvo::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string Two(size_t n) { return std::string(1, char('0' + n / 10)) + char('0' + n % 10); }

/// `runs` blocks as the door writes them, a second apart in time order, of
/// `distinct` callers in turn (some 170 bytes each).
void WriteAnswers(const ScratchDir& dir, size_t runs, size_t distinct) {
  const std::string rule = " \r\n" + std::string(80, '-') + "\r\n";
  std::string text;
  text.reserve(runs * 200);
  for (size_t run = 0; run < runs; ++run) {
    const size_t s = run % 86400, day = 1 + run / 86400;
    text += rule + "CALLER NUMBER " + std::to_string(run % distinct) + " 06-" + Two(day) +
            "-2026 " + Two(s / 3600) + ":" + Two(s / 60 % 60) + ":" + Two(s % 60) +
            "\r\n1.     Y\r\n2.     an essay of run " + std::to_string(run) + "\r\n    \r\n";
  }
  dir.Write("ZARVO.ANS", text);
}

struct Measured {
  int status = -1;
  long peakKiB = 0;
};

Measured RunMeasured(const ScratchDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"sh", "-c", "cd \"$0\" && exec \"$@\" >out 2>err", dir.path(),
                                   ZARVO_SYSOP_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  char lang[] = "LANG=C", path[] = "PATH=/usr/bin:/bin";
  char* env[] = {lang, path, nullptr};
  Measured r;
  // A spawned child starts in this process's memory, and its peak counts
  // this process's peak until then: brought down to what this process holds.
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
  pid_t pid;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, a.data(), env) != 0) return r;
  int st = 0;
  struct rusage usage {};
  if (wait4(pid, &st, 0, &usage) != pid) return r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.peakKiB = usage.ru_maxrss;
  return r;
}

TEST(FlatMemory, TheSummaryAndThePageStayFlatAndCountEveryCallerOnce) {
  ScratchDir dir;
  dir.Write("ZARVO.QUE", "\r\n Modem? (Y N)\r\n!Y N\r\n Tell us.\r\nE\r\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
  } outputs[] = {
      {"summary", {"answers", "--jobs", "1", "--summary", "ZARVO.ANS"}},
      {"page", {"report", "--jobs", "1", "--html", "page.html", "ZARVO.ANS"}},
  };
  // Under a sanitizer memory says nothing; the counts still do.
  const size_t large = kSanitized ? (6 << 20) : (40 << 20);
  long smallPeak[2] = {};
  for (const size_t bytes : {size_t{1} << 20, large}) {
    // One caller in three comes back three quarters of the file later.
    const size_t runs = bytes / 170, callers = runs - runs / 4;
    WriteAnswers(dir, runs, callers);
    for (size_t o = 0; o < 2; ++o) {
      const Measured r = RunMeasured(dir, outputs[o].args);
      ASSERT_EQ(r.status, 0) << outputs[o].what << " " << dir.Read("err");
      const std::string n = std::to_string(runs), c = std::to_string(callers);
      if (o == 0) {
        const std::string out = dir.Read("out");
        EXPECT_EQ(out.substr(0, out.find(';')), n + " runs by " + c + " callers, " + n +
                                                    " complete, 0 flagged")
            << bytes;
      } else {
        EXPECT_NE(dir.Read("page.html").find("<p class=\"totals\">" + c + " callers, " + n + " runs: "),
                  std::string::npos)
            << bytes;
      }
      if (bytes == (size_t{1} << 20)) {
        smallPeak[o] = r.peakKiB;
      } else if (!kSanitized) {
        // Distinct callers held in memory would add some 10 MiB here, a
        // spool of the page's runs more.
        EXPECT_LE(r.peakKiB, smallPeak[o] + 3 * 1024) << outputs[o].what << ": " << bytes;
      }
    }
  }
}

}  // namespace
}  // namespace zarvo::test
