// SPDX-License-Identifier: MIT
#include "posix/completion_hook.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "codec/cp437.h"
#include "posix/clock.h"
#include "posix/files.h"
#include "posix/report_router.h"
#include "posix/system_log.h"

namespace zarvo {

namespace {

// A hook's output is for the sysop's eyes, not for filling the log.
constexpr size_t kLongestLogLine = 512;
constexpr int kMostLogLines = 100;
// After SIGTERM, how long a killed hook has before SIGKILL.
constexpr int kKillGraceMs = 2000;

std::string Reason() { return std::strerror(errno); }

/// Every descriptor from `from` up closed.
void CloseFrom(int from) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, from, ~0U, 0) == 0) return;
#endif
  const long most = sysconf(_SC_OPEN_MAX);
  for (int fd = from; fd < (most > 0 ? most : 1024); ++fd) close(fd);
}

/// A descriptor that becomes readable when `pid` ends, or -1.
int ProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

/// The signals a shell expects: nothing ignored, caught or blocked.
void DefaultSignals() {
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGXFSZ}) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

/// Collects the hook's output and logs it line by line.
class OutputLog {
 public:
  explicit OutputLog(const HookLog& log) : log_(log) {}
  void Add(const char* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (bytes[i] == '\n') {
        Line();
      } else if (line_.size() < kLongestLogLine) {
        line_ += bytes[i];
      }
    }
  }
  void Finish() {
    if (!line_.empty()) Line();
  }

 private:
  void Line() {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (lines_ < kMostLogLines) log_("hook: " + line_, false);
    else if (lines_ == kMostLogLines) log_("hook: (further output not logged)", false);
    ++lines_;
    line_.clear();
  }
  const HookLog& log_;
  std::string line_;
  int lines_ = 0;
};

}  // namespace

void SuperviseHook(const HookJob& job, const std::string& input, const HookLog& log) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) {
    log("hook not started: " + Reason(), true);
    return;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    log("hook not started: " + Reason(), true);
    close(in[0]);
    close(in[1]);
    return;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    log("hook not started: " + Reason(), true);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
    return;
  }
  if (pid == 0) {
    // Its own process group, so that a time-out ends whatever it started.
    setpgid(0, 0);
    DefaultSignals();
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    for (const std::string& pair : job.environment) putenv(const_cast<char*>(pair.c_str()));
    execl("/bin/sh", "sh", "-c", job.command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(pid, pid);  // as the child does, whichever runs first
  // A hook that does not read its input must not end its supervisor.
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  close(in[0]);
  close(out[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  int toHook = in[1];
  int fromHook = out[0];
  const int ended = ProcessFd(pid);
  size_t written = 0;
  if (input.empty()) {
    close(toHook);
    toHook = -1;
  }
  OutputLog output(log);
  int status = 0;
  bool reaped = false;
  bool killed = false;
  int64_t deadline = WallClock::MonotonicMs() + int64_t{1000} * job.timeoutSeconds;
  while (!reaped) {
    const int64_t now = WallClock::MonotonicMs();
    if (now >= deadline) {
      if (!killed) {
        killed = true;
        kill(-pid, SIGTERM);
        deadline = now + kKillGraceMs;
      } else {
        kill(-pid, SIGKILL);
        deadline = INT64_MAX;
      }
      continue;
    }
    pollfd fds[3];
    nfds_t n = 0, inAt = 3, outAt = 3, endAt = 3;
    if (toHook >= 0) {
      inAt = n;
      fds[n++] = {toHook, POLLOUT, 0};
    }
    if (fromHook >= 0) {
      outAt = n;
      fds[n++] = {fromHook, POLLIN, 0};
    }
    if (ended >= 0) {
      endAt = n;
      fds[n++] = {ended, POLLIN, 0};
    }
    // Without a descriptor for the hook's end, its end is looked for now
    // and then; with one, the wait lasts to the deadline.
    int64_t wait = deadline == INT64_MAX ? -1 : deadline - now;
    if (ended < 0 && (wait < 0 || wait > 200)) wait = 200;
    const int r = poll(fds, n, static_cast<int>(wait));
    if (r < 0 && errno != EINTR) break;
    if (inAt < n && fds[inAt].revents) {
      const ssize_t w = write(toHook, input.data() + written, input.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      // A hook that does not read its input is no failure.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
        close(toHook);
        toHook = -1;
      }
    }
    if (outAt < n && fds[outAt].revents) {
      char buffer[4096];
      const ssize_t got = read(fromHook, buffer, sizeof buffer);
      if (got > 0) {
        output.Add(buffer, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(fromHook);
        fromHook = -1;
      }
    }
    if (ended < 0 || (endAt < n && fds[endAt].revents)) {
      const pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid || (w < 0 && errno == ECHILD)) reaped = true;
    }
  }
  if (fromHook >= 0) {
    // What the hook wrote just before it ended; a process it left behind
    // holding the pipe is not waited for.
    char buffer[4096];
    ssize_t got;
    while ((got = read(fromHook, buffer, sizeof buffer)) > 0)
      output.Add(buffer, static_cast<size_t>(got));
    close(fromHook);
  }
  output.Finish();
  if (toHook >= 0) close(toHook);
  if (ended >= 0) close(ended);
  sigaction(SIGPIPE, &saved, nullptr);
  if (killed) {
    log("hook killed after " + std::to_string(job.timeoutSeconds) + " s: " + job.command, true);
  } else if (!reaped) {
    log("hook lost: " + Reason(), true);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    log("hook failed with exit status " + std::to_string(WEXITSTATUS(status)) + ": " +
            job.command,
        true);
  } else if (WIFSIGNALED(status)) {
    log("hook ended by signal " + std::to_string(WTERMSIG(status)) + ": " + job.command, true);
  }
}

void LaunchHook(const HookJob& job) {
  const pid_t first = fork();
  if (first < 0) {
    LogNotice("hook not started: " + Reason(), true);
    return;
  }
  if (first == 0) {
    // A session of its own: no terminal, and out of the host's reach when
    // it ends the door's process group.
    setsid();
    const pid_t second = fork();
    if (second != 0) _exit(second < 0 ? 1 : 0);
    signal(SIGPIPE, SIG_IGN);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ}) signal(s, SIG_DFL);
    // Without a system log the notices go to the file standard error was
    // sent to. A terminal or a pipe is not kept: holding it would hold the
    // host, which waits for its end.
    const bool systemLog = SystemLogPresent();
    int noticeFd = -1;
    struct stat st;
    if (!systemLog && fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode))
      noticeFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
      if (null > STDERR_FILENO && null != noticeFd) close(null);
    }
    for (int fd = STDERR_FILENO + 1; fd < noticeFd; ++fd) close(fd);
    CloseFrom(std::max(noticeFd, STDERR_FILENO) + 1);
    const HookLog note = [&](const std::string& line, bool failure) {
      if (noticeFd >= 0) {
        (void)WriteAll(noticeFd, "zarvo: " + line + "\n");
        return;
      }
      LogNotice(line, failure);
    };
    std::string input;
    if (job.input) {
      if (const Status made = job.input(&input); !made.ok) {
        note("hook gets no input: " + made.message, true);
        input.clear();
      }
    }
    SuperviseHook(job, input, note);
    _exit(0);
  }
  int status;
  while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) LogNotice("hook not started", true);
}

HookJob RunEndJob(const RunEnd& end, const std::string& command, int timeoutSeconds,
                  const BlockEncoder& encoder) {
  std::string directory = ".";
  if (char* cwd = getcwd(nullptr, 0)) {
    directory = cwd;
    free(cwd);
  }
  auto path = [&](const std::string& name) {
    const std::string resolved = ResolveFileName(name);
    return resolved.starts_with('/') ? resolved : directory + "/" + resolved;
  };
  const std::string answers = path(end.answerFile);
  const std::string script = path(end.scriptFile);
  std::string user = Cp437ToUtf8(end.userName);
  user.erase(std::remove(user.begin(), user.end(), '\0'), user.end());
  HookJob job;
  job.command = command;
  job.timeoutSeconds = timeoutSeconds;
  // Caller text reaches the hook only here and on its input, never in the
  // command.
  job.environment = {
      std::string("ZARVO_EVENT=") + (end.reason.empty() ? "completed" : "ended-early"),
      "ZARVO_REASON=" + end.reason,
      "ZARVO_USER=" + user,
      "ZARVO_NODE=" + std::to_string(end.node),
      "ZARVO_ANSWER_FILE=" + answers,
      "ZARVO_EXIT_STATUS=" + std::to_string(end.exitStatus),
  };
  if (encoder) {
    job.input = [encoder, end, script, answers](std::string* json) {
      Status made = encoder(end, script, answers, json);
      if (made.ok) *json += '\n';
      return made;
    };
  }
  return job;
}

}  // namespace zarvo
