// Measures the door as it ships, each figure beside a baseline taken in the
// same run, and prints one table. Every number comes from this run: times
// from the monotonic clock, CPU time and wake-ups from /proc/<pid>, memory
// from /proc/<pid>/smaps_rollup and from the kernel's account of a reaped
// child (what /usr/bin/time -v shows).
//
//   zarvo_bench [--quick]     (--quick: fewer repetitions, for trying it out)
//
// Exit status 1 when a row misses its target.
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "figures.h"
#include "table.h"

int main(int argc, char** argv) {
  zarvo::bench::Options o;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quick") == 0) o.quick = true;
  signal(SIGPIPE, SIG_IGN);
  using namespace zarvo::bench;
  std::fprintf(stderr, "idle...\n");
  IdleFigure(o);
  std::fprintf(stderr, "echo on a pseudo-terminal...\n");
  const EchoFacts echo = EchoFigure(o);
  std::fprintf(stderr, "echo on a telnet socket...\n");
  TelnetEchoFigure(o);
  std::fprintf(stderr, "start-up...\n");
  StartupFigure(o);
  std::fprintf(stderr, "register scale...\n");
  RegisterFigure(o);
  std::fprintf(stderr, "register check as a whole process...\n");
  RegisterProcessFigure(o);
  std::fprintf(stderr, "display lines...\n");
  DisplayFigure(o);
  std::fprintf(stderr, "whole run...\n");
  WholeRunFigure(o, echo);
  std::fprintf(stderr, "footprint...\n");
  FootprintFigure(o);
  return PrintTable() ? 1 : 0;
}
