// SPDX-License-Identifier: MIT
#include "posix/bounded_work.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/clock.h"

namespace zarvo {

namespace {

constexpr size_t kMostBytes = 16 << 20;

/// Writes all of `bytes`; false when the pipe is gone.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool RunInChild(const std::function<bool(std::string* out, std::string* why)>& work, int seconds,
                std::string* out, std::string* why) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *why = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("no process: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    // The child only reads files and writes to the pipe: one status byte,
    // then the text or the reason. It never unwinds into the door.
    close(fds[0]);
    std::string text, reason;
    const bool ok = work(&text, &reason);
    WriteAll(fds[1], (ok ? "1" : "0") + (ok ? text : reason));
    _exit(0);
  }
  close(fds[1]);
  std::string got;
  const int64_t due = WallClock::MonotonicMs() + int64_t{1000} * seconds;
  bool done = false, late = false;
  char buffer[65536];
  while (!done) {
    const int64_t left = due - WallClock::MonotonicMs();
    if (left <= 0) {
      late = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      done = true;
      break;
    }
    got.append(buffer, static_cast<size_t>(n));
    if (got.size() > kMostBytes) break;
  }
  close(fds[0]);
  if (!done) kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (late) {
    *why = "took longer than " + std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
    return false;
  }
  if (!done) {
    *why = "too much to read";
    return false;
  }
  if (got.empty()) {
    *why = "the reading ended without a result";
    return false;
  }
  if (got[0] != '1') {
    *why = got.substr(1);
    return false;
  }
  *out = got.substr(1);
  return true;
}

}  // namespace zarvo
