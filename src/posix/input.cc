// SPDX-License-Identifier: MIT
#include "posix/input.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/signals.h"

namespace zarvo {

namespace {

Status Ended(ssize_t n) {
  return Status::RemoteLost(n == 0 ? "end of file" : std::strerror(errno));
}

}  // namespace

int Input::Decode() {
  // Both keyboards go through the same key filter (Backspace, cursor and
  // function keys); the remote line takes telnet commands out first, the
  // local keyboard turns its own erase character into Backspace.
  const unsigned char byte = pending_.Take();
  int c = byte;
  if (decoding_.keyboard) {
    if (decoding_.erase != 0 && byte == decoding_.erase) c = 127;
  } else if (decoding_.telnet) {
    c = telnetIn_.Feed(byte);
    if (telnetIn_.TakeAreYouThere()) areYouThere_ = true;
  }
  if (c < 0) return c;
  if (watch_) cursorIn_.Feed(static_cast<unsigned char>(c));
  c = keysIn_.Feed(static_cast<unsigned char>(c));
  return c < 0 || !decoding_.utf8Keys ? c : utf8In_.Feed(static_cast<unsigned char>(c));
}

TerminalReports Input::TakeReports() {
  TerminalReports r;
  r.windowSize = telnetIn_.TakeWindowSize(&r.width, &r.height);
  r.windowSizeRefused = telnetIn_.TakeWindowSizeRefused();
  r.cursor = cursorIn_.Take(&r.row, &r.column);
  return r;
}

bool Input::TakeAreYouThere() {
  const bool asked = areYouThere_;
  areYouThere_ = false;
  return asked;
}

Status Input::Wait(int fd, int timeoutMs) {
  if (UseWokenRead(fd)) return ReadWoken(timeoutMs);
  bool lineReady = false, woken = false;
  if (!WaitForInput(fd, timeoutMs, &lineReady, &woken) || woken) {
    if (woken) DrainWake();
    return Status::Ok();  // timeout or a signal: the door polls its events
  }
  char buffer[512];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    pending_.Assign(buffer, static_cast<size_t>(n));
    return Status::Ok();  // the next call takes the bytes, after the door's poll
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Status::Ok();
  return Ended(n);
}

bool Input::WaitForInput(int fd, int timeoutMs, bool* lineReady, bool* woken) {
  // The remote line and the wake-up pipe stay registered from wait to wait: each
  // wait is one call that need not tell the kernel again what to watch.
  if (!waitSet_.valid() && !pollInstead_) {
    waitSet_.Reset(epoll_create1(EPOLL_CLOEXEC));
    epoll_event line{};
    line.events = EPOLLIN;
    line.data.fd = fd;
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.fd = WakeFd();
    if (!waitSet_.valid() || epoll_ctl(waitSet_.get(), EPOLL_CTL_ADD, fd, &line) != 0 ||
        (WakeFd() >= 0 && epoll_ctl(waitSet_.get(), EPOLL_CTL_ADD, WakeFd(), &wake) != 0)) {
      // A descriptor epoll does not take (a regular file as input): poll it.
      waitSet_.Reset();
      pollInstead_ = true;
    }
  }
  if (pollInstead_) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    const int ready = poll(fds, WakeFd() >= 0 ? 2 : 1, timeoutMs);
    *lineReady = ready > 0 && fds[0].revents;
    *woken = ready > 0 && fds[1].revents;
    return ready > 0;
  }
  epoll_event events[2];
  const int ready = epoll_wait(waitSet_.get(), events, 2, timeoutMs);
  for (int i = 0; i < ready; ++i) {
    if (events[i].data.fd == fd) *lineReady = true;
    else *woken = true;
  }
  return ready > 0;
}

bool Input::UseWokenRead(int fd) {
  if (!wokenTried_) {
    wokenTried_ = true;
    if (decoding_.wokenRead) wokenRead_.Open(fd);
  }
  return wokenRead_.open();
}

Status Input::ReadWoken(int timeoutMs) {
  char buffer[512];
  bool woken = false;
  const ssize_t n = wokenRead_.Read(buffer, sizeof buffer, timeoutMs, &woken);
  if (n > 0) {
    pending_.Assign(buffer, static_cast<size_t>(n));
    return Status::Ok();  // the next call takes the bytes, after the door's poll
  }
  if (woken) {
    DrainWake();
    return Status::Ok();  // timeout or a signal: the door polls its events
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    // Someone else made the shared socket non-blocking: epoll from here on.
    wokenRead_.Close();
    return Status::Ok();
  }
  if (n < 0 && errno == EINTR) return Status::Ok();
  return Ended(n);
}

void Input::Close() {
  waitSet_.Reset();
  pollInstead_ = false;
  wokenRead_.Close();
  wokenTried_ = false;
  pending_.Clear();
}

}  // namespace zarvo
