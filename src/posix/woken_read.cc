// SPDX-License-Identifier: MIT
#include "posix/woken_read.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>

#include "posix/clock.h"
#include "posix/signals.h"

namespace zarvo {

namespace {

volatile sig_atomic_t gReadFd = -1;    // the duplicate a handler diverts
volatile sig_atomic_t gDiverted = 0;   // set by the handler, cleared by the reader
int gEndFd = -1;                       // a pipe with no writer: always at end of file

}  // namespace

void DivertWokenRead() {
  const int fd = gReadFd;
  if (fd < 0) return;
  const int saved = errno;
  dup2(gEndFd, fd);
  gDiverted = 1;
  errno = saved;
}

bool WokenRead::Open(int fd) {
  Close();
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fstat(fd, &st) != 0) return false;
  int remote = -1;
  if (S_ISSOCK(st.st_mode)) {
    // A socket's description is shared with whoever else holds it, and is
    // written to with MSG_DONTWAIT: it can be read blocking only as it is.
    if (flags & O_NONBLOCK) return false;
    remote = fd;
  } else if (S_ISCHR(st.st_mode) && isatty(fd)) {
    // A terminal is opened again for a description of the door's own: the
    // remote writer makes the remote line's non-blocking.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    remote = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (remote < 0) return false;
    if (fcntl(remote, F_SETFL, 0) != 0) {
      close(remote);
      return false;
    }
    ownRemote_ = true;
  } else {
    return false;
  }
  if (gEndFd < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      close(ends[1]);
      gEndFd = ends[0];
    }
  }
  read_ = gEndFd >= 0 ? fcntl(remote, F_DUPFD_CLOEXEC, 0) : -1;
  // A timer of the reader's own, apart from the process's interval timer,
  // which others may set and clear for their own waits.
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  if (read_ < 0 || !CatchTimerSignal() ||
      timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
    if (read_ >= 0) close(read_);
    read_ = -1;
    if (ownRemote_) close(remote);
    ownRemote_ = false;
    return false;
  }
  remote_ = remote;
  // A signal that came before there was a duplicate to divert only woke
  // the pipe: the first read comes back at once, so the door looks.
  gDiverted = 1;
  gReadFd = read_;
  return true;
}

void WokenRead::Close() {
  if (read_ < 0) return;
  gReadFd = -1;  // from here on no handler touches the descriptor
  timer_delete(timer_);
  timerDueMs_ = -1;
  close(read_);
  read_ = -1;
  if (ownRemote_) close(remote_);
  ownRemote_ = false;
  remote_ = -1;
  gDiverted = 0;
}

bool WokenRead::Restore(bool* woken) {
  if (!gDiverted) return false;
  // Cleared before the remote line is put back: a signal in between diverts
  // again and is seen at the next read.
  gDiverted = 0;
  dup2(remote_, read_);
  *woken = true;
  return true;
}

void WokenRead::WakeWithin(int timeoutMs) {
  if (timeoutMs < 0) return;
  const int64_t now = WallClock::MonotonicMs();
  const int64_t due = now + timeoutMs;
  if (timerDueMs_ > now && timerDueMs_ <= due) return;
  itimerspec t{};
  t.it_value.tv_sec = timeoutMs / 1000;
  t.it_value.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000;
  timer_settime(timer_, 0, &t, nullptr);
  timerDueMs_ = due;
}

ssize_t WokenRead::Read(char* buffer, size_t size, int timeoutMs, bool* woken) {
  *woken = false;
  if (Restore(woken)) return 0;
  if (timeoutMs == 0) {
    // Only what is there already.
    pollfd p{read_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) {
      *woken = true;
      return 0;
    }
  } else {
    WakeWithin(timeoutMs);
  }
  const ssize_t n = read(read_, buffer, size);
  if (n > 0) return n;  // diverted just after: the next read puts the remote line back
  const int error = errno;
  if (Restore(woken) || (n < 0 && error == EINTR)) {
    *woken = true;
    return 0;
  }
  errno = error;
  return n;
}

}  // namespace zarvo
