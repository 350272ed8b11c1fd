// SPDX-License-Identifier: MIT
#include "posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "posix/woken_read.h"

namespace zarvo {

namespace {

volatile sig_atomic_t gSysopKey = 0;
volatile sig_atomic_t gTermination = 0;
volatile sig_atomic_t gHangUpIsLostLine = 0;
int gWakePipe[2] = {-1, -1};

void Wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] ssize_t n = write(gWakePipe[1], &byte, 1);
  errno = saved;
  DivertWokenRead();  // a key read blocking comes back, too
}

void OnSysopKey(int) {
  gSysopKey = 1;
  Wake();
}

void OnTermination(int signal, siginfo_t* info, void*) {
  // The failing read that follows ends the door through InputFailure.
  if (!(signal == SIGHUP && gHangUpIsLostLine && info && info->si_code == SI_KERNEL))
    gTermination = signal;
  Wake();
}

void OnTimer(int) { DivertWokenRead(); }

bool Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write comes back with EINTR
  return sigaction(signal, &action, nullptr) == 0;
}

void Handle(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void OpenWakePipe() {
  if (gWakePipe[0] < 0 && pipe2(gWakePipe, O_CLOEXEC | O_NONBLOCK) != 0) gWakePipe[0] = -1;
}

void InstallSignalHandlers() {
  OpenWakePipe();
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit is then a failing write, which cuts the line back.
  std::signal(SIGXFSZ, SIG_IGN);
  // The sysop's Ctrl-C does nothing until the door arms it.
  std::signal(SIGINT, SIG_IGN);
  Handle(SIGTERM, OnTermination);
  Handle(SIGHUP, OnTermination);
}

bool CatchTimerSignal() {
  static bool caught = false;
  if (!caught) caught = Handle(SIGALRM, OnTimer);
  return caught;
}

bool IsWakePipe(int fd) { return fd >= 0 && (fd == gWakePipe[0] || fd == gWakePipe[1]); }

void ArmSysopSignal() {
  gSysopKey = 0;
  Handle(SIGINT, OnSysopKey);
}

bool TakeSysopSignal() {
  if (!gSysopKey) return false;
  gSysopKey = 0;
  return true;
}

int TakeTerminationSignal() {
  // Cleared only once seen: a signal that comes between a look that saw
  // none and a clear would be wiped out, and the door would wait for good.
  const int signal = gTermination;
  if (signal != 0) gTermination = 0;
  return signal;
}

bool TerminationPending() { return gTermination != 0; }

bool SysopSignalPending() { return gSysopKey != 0; }

int WakeFd() { return gWakePipe[0]; }

void DrainWake() {
  char drain[64];
  while (gWakePipe[0] >= 0 && read(gWakePipe[0], drain, sizeof drain) > 0) {
  }
}

void SetHangUpIsLostLine(bool value) { gHangUpIsLostLine = value ? 1 : 0; }

}  // namespace zarvo
