// SPDX-License-Identifier: MIT
// zarvo-sysop register and answers --register on a large register: the
// records are not all held at once, so the peak memory of a million is that
// of a thousand, and the records still come out as few do: by caller and
// time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "door_sessions.h"
#include "sanitized.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

constexpr int kCallers = 1000;

std::string CallerName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "CALLER %04d", n);
  return name;
}

/// The register's date and time of the k-th second after 05-17-2026 00:00.
std::pair<std::string, std::string> Stamp(long k) {
  char date[32], time[32];
  std::snprintf(date, sizeof date, "05-%02ld-2026", 17 + k / 86400);
  std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld", k % 86400 / 3600, k % 3600 / 60, k % 60);
  return {date, time};
}

/// Writes `records` records of kCallers callers in turn, out of time order
/// (line i holds second (i * 7919) mod records), a piece at a time; returns
/// CALLER 0007's records as (second, line).
std::vector<std::pair<long, long>> WriteRegister(const std::string& path, long records) {
  std::vector<std::pair<long, long>> seventh;
  FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  if (!f) return seventh;
  for (long i = 0; i < records; ++i) {
    const long second = i * 7919 % records;
    const auto [date, time] = Stamp(second);
    std::fprintf(f, "%s%s%s\r\n", date.c_str(), time.c_str(),
                 CallerName(static_cast<int>(i % kCallers)).c_str());
    if (i % kCallers == 7) seventh.push_back({second, i + 1});
  }
  EXPECT_EQ(std::fclose(f), 0);
  return seventh;
}

/// zarvo-sysop run by fork and exec, so that its peak resident memory (from
/// wait4) starts from this small process, not from the shared pages of a
/// vfork.
SysopResult RunMeasured(const std::string& dir, const std::vector<std::string>& args,
                        long* peakKb) {
  const std::string out = dir + "/.measured-out", err = dir + "/.measured-err";
  std::vector<std::string> argv = {ZARVO_SYSOP_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a;
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  std::string tmpdir = "TMPDIR=" + dir, lang = "LANG=C", path = "PATH=/usr/bin:/bin";
  char* env[] = {tmpdir.data(), lang.data(), path.data(), nullptr};
  SysopResult r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || chdir(dir.c_str()) != 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(127);
    execve(a[0], a.data(), env);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
  *peakKb = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadWhole(out);
  r.err = ReadWhole(err);
  return r;
}

TEST(RegisterMemory, AMillionRecordsTakeTheMemoryOfAThousand) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Modem? (Y N)", "!Y N"}));
  // The one block: CALLER 0007's, begun before every record.
  ASSERT_EQ(PlaySession(node, {CallerName(7), "2026-05-16 10:00:00", {}, "Y\r", ""}), 0);
  long peak[2][2] = {};  // [register, answers] for a thousand and a million
  const long sizes[] = {1000, 1000000};
  for (int s = 0; s < 2; ++s) {
    std::vector<std::pair<long, long>> seventh = WriteRegister(node.path() + "/zarvo.dat", sizes[s]);

    const SysopResult listed = RunMeasured(node.path(), {"register"}, &peak[0][s]);
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\n1000 callers, " + std::to_string(sizes[s]) + " completed runs\n"),
              std::string::npos);

    // The earliest record closes the block; every later one is told, in
    // time order.
    const SysopResult checked = RunMeasured(
        node.path(), {"answers", "--json", "--register", "zarvo.dat", "--user", CallerName(7), "ZARVO.ANS"},
        &peak[1][s]);
    std::sort(seventh.begin(), seventh.end());
    std::string expected;
    for (size_t i = 1; i < seventh.size(); ++i) {
      const auto [date, time] = Stamp(seventh[i].first);
      expected += "zarvo-sysop: zarvo.dat line " + std::to_string(seventh[i].second) +
                  ": \"" + CallerName(7) + "\" completed a run at " + date + " " + time +
                  ", but no complete block of that caller is found at or before it\n";
    }
    EXPECT_EQ(checked.status, seventh.size() > 1 ? 1 : 0);
    EXPECT_EQ(checked.err, expected);
    EXPECT_NE(checked.out.find("\"flags\":[]"), std::string::npos) << checked.out;
  }
  // Nothing of its own grows with the register: a held record takes tens of
  // bytes, so a million would add tens of megabytes. Under AddressSanitizer
  // the quarantine of freed blocks grows with the work done, not the memory
  // held, so there only the results above are checked.
  for (int c = 0; c < 2 && !kSanitized; ++c) {
    EXPECT_GT(peak[c][0], 0);
    EXPECT_LT(peak[c][1], peak[c][0] + (16 << 10)) << (c ? "answers --register" : "register");
  }
  // The spill is gone with the run.
  DIR* dir = opendir(node.path().c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent* entry = readdir(dir))
    EXPECT_NE(std::string(entry->d_name).rfind("zarvo-sysop-records", 0), 0u) << entry->d_name;
  closedir(dir);
}

}  // namespace
}  // namespace zarvo::test
