// SPDX-License-Identifier: MIT
/* Times a program's start-up from as close to it as a process can be:
   first_byte PROGRAM [ARGS...] makes a fresh caller's pty (ZARVO_COM1) and
   a local screen pty (standard output), reads the clock, forks and execs
   the program in the current directory with this environment, and prints
   the microseconds until the first byte arrives on the caller's side. The
   program is then killed and reaped; nothing of that is timed. It keeps
   itself and the program on the CPU it started on: waking a reader on
   another CPU of a loaded virtual machine costs from 0.1 to 3 ms, which
   would swamp the half millisecond a start takes. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e6 + (double)ts.tv_nsec / 1e3;
}

/* A pty's master; its other end stays open here, so the master does not
   read as hung up before the program opens its side. */
static int OpenPty(char* name, size_t size, int* other) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, name, size) != 0)
    return -1;
  *other = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  return *other < 0 ? -1 : master;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char line[64], screen[64];
  int lineOther, screenOther;
  const int caller = OpenPty(line, sizeof line, &lineOther);
  const int local = OpenPty(screen, sizeof screen, &screenOther);
  if (caller < 0 || local < 0 || setenv("ZARVO_COM1", line, 1) != 0) return 2;
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (null < 0) return 2;
  const int cpu = sched_getcpu();
  cpu_set_t one;
  CPU_ZERO(&one);
  if (cpu >= 0) CPU_SET(cpu, &one);
  if (cpu < 0 || sched_setaffinity(0, sizeof one, &one) != 0) return 2;
  const double t0 = Now();
  const pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    dup2(null, 0);
    dup2(screenOther, 1);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  struct pollfd p = {caller, POLLIN, 0};
  char byte;
  int got = 0;
  while (!got) {
    const int ready = poll(&p, 1, 10000);
    if (ready == 0) break;
    if (ready > 0 && (p.revents & POLLIN)) got = read(caller, &byte, 1) == 1;
  }
  const double t1 = Now();
  kill(pid, SIGKILL);
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!got) return 1;
  printf("%.1f\n", t1 - t0);
  return 0;
}
