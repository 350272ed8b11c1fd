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

Status RunInChild(const std::function<Status(std::string* out)>& work, int seconds,
                  std::string* out) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Status::Fail(std::string("no pipe: ") + std::strerror(errno));
  const pid_t pid = fork();
  if (pid < 0) {
    Status failed = Status::Fail(std::string("no process: ") + std::strerror(errno));
    close(fds[0]);
    close(fds[1]);
    return failed;
  }
  if (pid == 0) {
    // The child only reads files and writes to the pipe: one status byte,
    // then the text or the reason. It never unwinds into the door.
    close(fds[0]);
    std::string text;
    const Status done = work(&text);
    WriteAll(fds[1], (done.ok ? "1" : "0") + (done.ok ? text : done.message));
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
  if (late)
    return Status::Fail("took longer than " + std::to_string(seconds) +
                        (seconds == 1 ? " second" : " seconds"));
  if (!done) return Status::Fail("too much to read");
  if (got.empty()) return Status::Fail("the reading ended without a result");
  if (got[0] != '1') return Status::Fail(got.substr(1));
  *out = got.substr(1);
  return Status::Ok();
}

}  // namespace zarvo
