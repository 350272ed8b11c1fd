// SPDX-License-Identifier: MIT
// Start-up: from starting the program to the first byte on the caller's
// pseudo-terminal, the door against a C program that only opens the remote line
// and writes one byte, each started and timed by bench/first_byte (a small
// process of its own, so the bench's own cost stays out); runs taken in
// turn, medians compared. Once with no locale set, once with a UTF-8 one.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "figures.h"
#include "proc_sample.h"
#include "pty_harness.h"
#include "sim_platform.h"
#include "table.h"

namespace zarvo::bench {

namespace {

/// Microseconds from the start of `binary` in `dir` to its caller's first
/// byte, as first_byte measured them.
double FirstByteUs(const test::ScratchDir& dir, const std::string& binary,
                   const std::string& lang) {
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  if (!lang.empty()) env.push_back("LANG=" + lang);
  std::vector<std::string> argv = {FIRST_BYTE, binary};
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) Die("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) Die("fork failed");
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buf[64];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0)
    if (errno != EINTR) Die("waitpid failed");
  if (!WIFEXITED(st) || WEXITSTATUS(st) != 0 || text.empty())
    Die(binary + " wrote nothing to its caller");
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace

void StartupFigure(const Options& o) {
  const int runs = o.quick ? 11 : 51;
  test::ScratchDir dir;
  dir.Write("SFDOORS.DAT", test::DropFile("EARLY CALLER", "2400", "1", "120", "FALSE"));
  dir.Write("ZARVO.QUE", test::CrLf({" Hello.", ":"}));
  for (const char* lang : {"", "C.UTF-8"}) {
    std::vector<double> door, base;
    for (int r = 0; r < runs; ++r) {
      door.push_back(FirstByteUs(dir, ZARVO_BINARY, lang));
      base.push_back(FirstByteUs(dir, START_BASELINE, lang));
    }
    const double d = Median(door), b = Median(base);
    AddRatioRow(std::string("start-up: exec to the caller's first byte, ") +
                    (*lang ? "LANG=C.UTF-8" : "no locale") + " (median of " +
                    std::to_string(runs) + ")",
                Fmt("%.0f us", d), Fmt("%.0f us", b) + " (open + write in C)", d, b, 1.25);
  }
}

}  // namespace zarvo::bench
