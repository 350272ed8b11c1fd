// SPDX-License-Identifier: MIT
// zarvo-sysop over large answer files (1 MB, 300 MB and, unless --quick,
// 1 GB), each output beside wc -l of the same file, the least any reader of
// its lines pays: the time (runs taken in turn, medians), the peak memory
// against that of the 1 MB file, and the time per megabyte of the largest
// file against that of the 300 MB one. Every run is pinned to the same four
// CPUs (fewer when the bench may use fewer), each output once on one thread
// (--jobs 1) and once on all four, with the bytes it writes per byte read.
#include <sched.h>

#include <cstdio>
#include <string>
#include <vector>

#include "answer_file.h"
#include "figures.h"
#include "proc_sample.h"
#include "process.h"
#include "sim_platform.h"
#include "table.h"

namespace zarvo::bench {

namespace {

struct Command {
  std::string name;
  std::vector<std::string> args;  // after the program
  double limit;                   // times wc -l; 0: reported only
};

/// "a,b,c,d": the first four CPUs this process may run on.
std::string FourCpus(int* count) {
  cpu_set_t set;
  std::string list;
  *count = 0;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "0";
  for (int c = 0; c < CPU_SETSIZE && *count < 4; ++c)
    if (CPU_ISSET(c, &set)) {
      list += (list.empty() ? "" : ",") + std::to_string(c);
      ++*count;
    }
  return list;
}

struct Measured {
  double seconds = 0;
  long peakKiB = 0;
  double outPerIn = 0;  // bytes written per byte read
};

}  // namespace

void SysopFigure(const Options& o) {
  test::ScratchDir dir;
  dir.Write("ZARVO.QUE", kBenchScript);
  int cpus = 0;
  const std::string pinned = FourCpus(&cpus);
  const std::string threads = std::to_string(cpus) + " threads";
  const std::vector<Command> commands = {
      {"answers --summary, 1 thread", {"answers", "--jobs", "1", "--summary", "ZARVO.ANS"}, 0},
      {"answers --summary, " + threads, {"answers", "--summary", "ZARVO.ANS"}, 2.0},
      {"answers (the listing), 1 thread", {"answers", "--jobs", "1", "ZARVO.ANS"}, 0},
      {"answers (the listing), " + threads, {"answers", "ZARVO.ANS"}, 4.0},
      {"answers --csv, 1 thread", {"answers", "--jobs", "1", "--csv", "ZARVO.ANS"}, 0},
      {"answers --csv, " + threads, {"answers", "--csv", "ZARVO.ANS"}, 4.0},
      {"answers --json, 1 thread", {"answers", "--jobs", "1", "--json", "ZARVO.ANS"}, 0},
      {"answers --json, " + threads, {"answers", "--json", "ZARVO.ANS"}, 6.0},
      {"report --html, 1 thread", {"report", "--jobs", "1", "--html", "page.html", "ZARVO.ANS"}, 0},
      {"report --html, " + threads, {"report", "--html", "page.html", "ZARVO.ANS"}, 8.0},
  };
  auto command = [&](size_t c) {
    std::vector<std::string> argv = {"/usr/bin/taskset", "-c", pinned, "/usr/bin/wc", "-l", "ZARVO.ANS"};
    if (c > 0) {
      argv.resize(3);
      argv.push_back(ZARVO_SYSOP_BINARY);
      argv.insert(argv.end(), commands[c - 1].args.begin(), commands[c - 1].args.end());
    }
    return argv;
  };
  std::vector<size_t> megabytes = {1, 300};
  if (!o.quick) megabytes.push_back(1024);
  // Per size: wc -l, then each command.
  std::vector<std::vector<Measured>> figures;
  for (size_t mb : megabytes) {
    std::fprintf(stderr, "  %zu MB...\n", mb);
    WriteAnswerFile(dir.path() + "/ZARVO.ANS", mb << 20);
    const int reps = o.quick ? 1 : (mb >= 1024 ? 3 : 5);
    std::vector<std::vector<double>> times(commands.size() + 1);
    std::vector<Measured> sizes(commands.size() + 1);
    RunQuiet(dir.path(), {"/usr/bin/wc", "-l", "ZARVO.ANS"}, false);  // in the page cache for all
    for (int r = 0; r < reps; ++r) {
      for (size_t c = 0; c <= commands.size(); ++c) {
        const std::vector<std::string> argv = command(c);
        const Usage u = RunQuiet(dir.path(), argv, false, true);
        if (u.status != 0) Die(argv[3] + " " + argv[4] + " failed on the answer file");
        times[c].push_back(u.wallS);
        sizes[c].peakKiB = std::max(sizes[c].peakKiB, u.maxRssKiB);
      }
    }
    for (size_t c = 0; c <= commands.size(); ++c) sizes[c].seconds = Median(times[c]);
    if (mb == 300) {
      // What each output writes, counted once.
      const double in = static_cast<double>(mb << 20);
      for (size_t c = 1; c <= commands.size(); ++c) {
        std::string line;
        for (const std::string& a : command(c)) line += "'" + a + "' ";
        const bool page = commands[c - 1].args[0] == "report";
        line = page ? line + "&& wc -c <page.html >bytes" : line + "| wc -c >bytes";
        if (RunQuiet(dir.path(), {"/bin/sh", "-c", line}, false).status != 0) Die("counting " + line);
        sizes[c].outPerIn = std::stod(dir.Read("bytes")) / in;
      }
    }
    figures.push_back(sizes);
    std::remove((dir.path() + "/page.html").c_str());
  }
  std::remove((dir.path() + "/ZARVO.ANS").c_str());

  for (size_t s = 0; s < megabytes.size(); ++s) {
    const double wc = figures[s][0].seconds;
    for (size_t c = 0; c < commands.size(); ++c) {
      const std::string name = "sysop " + std::string(commands[c].name) + ", " +
                               std::to_string(megabytes[s]) + " MB";
      const double t = figures[s][c + 1].seconds;
      std::string door = Fmt("%.3f s", t) + ", " + std::to_string(figures[s][c + 1].peakKiB) + " KiB";
      if (figures[s][c + 1].outPerIn > 0) door += Fmt(", %.2f B/B", figures[s][c + 1].outPerIn);
      const std::string base = Fmt("%.3f s", wc) + " (wc -l), " + std::to_string(figures[s][0].peakKiB) + " KiB";
      // A megabyte is start-up more than reading: shown, not judged.
      if (megabytes[s] < 300 || commands[c].limit == 0) AddReport(name, door, base, Ratio(t, wc));
      else AddRatioRow(name, door, base, t, wc, commands[c].limit);
    }
  }
  const size_t last = megabytes.size() - 1;
  for (size_t c = 0; c < commands.size(); ++c) {
    const std::string name = "sysop " + std::string(commands[c].name);
    // Files under 8 MiB are read on one thread: a run on several holds a
    // few pieces' output besides, so it is compared with the 300 MB run.
    const bool several = commands[c].args[1] != "--jobs";
    const size_t from = several && last >= 2 ? 1 : 0;
    const long small = figures[from][c + 1].peakKiB, large = figures[last][c + 1].peakKiB;
    AddRow(name + ": peak RSS, " + std::to_string(megabytes[last]) + " MB vs " +
               std::to_string(megabytes[from]) + " MB",
           std::to_string(large) + " KiB", std::to_string(small) + " KiB", Ratio(large, small),
           "<= 1 MiB more", large <= small + 1024);
    if (last >= 2) {
      const double per300 = figures[1][c + 1].seconds / 300;
      const double perLast = figures[last][c + 1].seconds / static_cast<double>(megabytes[last]);
      const double ratio = perLast / per300;
      AddRow(name + ": time per MB, " + std::to_string(megabytes[last]) + " MB vs 300 MB",
             Fmt("%.2f ms", perLast * 1e3), Fmt("%.2f ms", per300 * 1e3), Fmt("%.2f", ratio),
             "linear (0.5..1.5)", ratio >= 0.5 && ratio <= 1.5);
    }
  }
}

}  // namespace zarvo::bench
