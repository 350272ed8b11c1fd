// SPDX-License-Identifier: MIT
#include "stand_in_host.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace zarvo::test {

namespace {

void Raw(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
}

}  // namespace

StandInHost::StandInHost(const ScratchDir& dir, const Options& o) {
  signal(SIGPIPE, SIG_IGN);
  // The child's descriptors, by the number it gets them at.
  std::map<int, int> child;
  std::vector<int> closeInParent;
  if (o.stdio == Stdio::kPty) {
    int master, slave;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    channels_["stdio"].fd = master;
    child[0] = child[1] = slave;
    closeInParent.push_back(slave);
  } else if (o.stdio == Stdio::kSocket) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
      throw std::runtime_error("socketpair");
    channels_["stdio"].fd = ends[0];
    child[0] = child[1] = ends[1];
    closeInParent.push_back(ends[1]);
  } else {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    channels_["stdio"].fd = out[0];
    channels_["stdio"].out = in[1];
    child[0] = in[0];
    child[1] = out[1];
    closeInParent.insert(closeInParent.end(), {in[0], out[1]});
  }
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  channels_["stderr"].fd = err[0];
  child[2] = err[1];
  closeInParent.push_back(err[1]);
  for (const Pass& p : o.passed) {
    const std::string name = std::to_string(p.number);
    int mine = -1, theirs = -1;
    if (p.what == Passed::kSocket) {
      int ends[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw std::runtime_error("socketpair");
      mine = ends[0];
      theirs = ends[1];
    } else if (p.what == Passed::kPty) {
      if (openpty(&mine, &theirs, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
      Raw(theirs);
    } else if (p.what == Passed::kPipe) {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
      theirs = ends[0];
      close(ends[1]);
    } else {
      theirs = open((dir.path() + "/" + p.file).c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (theirs < 0) throw std::runtime_error("open " + p.file);
    }
    if (mine >= 0) channels_[name].fd = mine;
    child[p.number] = theirs;
    closeInParent.push_back(theirs);
  }
  std::vector<std::string> argv = o.wrapper;
  argv.push_back(o.program.empty() ? ZARVO_BINARY : o.program);
  for (const auto& a : o.args) argv.push_back(a);
  std::map<std::string, std::string> env = BaseEnvironment();
  for (const auto& [k, v] : o.env) env[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    if (o.stdio == Stdio::kPty) {
      setsid();
      ioctl(child[0], TIOCSCTTY, 0);
    }
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    // Every descriptor is first moved out of the way, then placed at its
    // number: a source may sit at another's target.
    std::map<int, int> moved;
    for (const auto& [number, fd] : child) {
      if (!moved.count(fd)) moved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 1000);
    }
    for (const auto& [number, fd] : child) dup2(moved[fd], number);
    // Nothing but these is inherited.
    for (int fd = 3; fd < 1024 + 64; ++fd)
      if (!child.count(fd)) close(fd);
    ClearStaleFakeClock();
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  for (int fd : closeInParent) close(fd);
  for (auto& [name, c] : channels_) fcntl(c.fd, F_SETFL, O_NONBLOCK);
}

StandInHost::~StandInHost() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (auto& [name, c] : channels_) {
    if (c.fd >= 0) close(c.fd);
    if (c.out >= 0) close(c.out);
  }
}

void StandInHost::Pump(double seconds) {
  std::vector<pollfd> fds;
  std::vector<Channel*> of;
  for (auto& [name, c] : channels_) {
    if (c.fd < 0) continue;
    fds.push_back({c.fd, POLLIN, 0});
    of.push_back(&c);
  }
  poll(fds.data(), fds.size(), static_cast<int>(seconds * 1000));
  char buffer[4096];
  for (size_t i = 0; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      of[i]->bytes.append(buffer, got);
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
      // The far end is closed for good (a pipe, a pseudo-terminal's EIO).
      close(of[i]->fd);
      of[i]->fd = -1;
    }
  }
}

bool StandInHost::Wait(const std::string& channel, const std::string& text, double seconds) {
  const double end = MonotonicSeconds() + seconds;
  while (channels_[channel].bytes.find(text) == std::string::npos) {
    if (MonotonicSeconds() > end) return false;
    Pump(0.02);
  }
  return true;
}

void StandInHost::Send(const std::string& channel, const std::string& bytes) {
  Channel& c = channels_[channel];
  const int fd = c.out >= 0 ? c.out : c.fd;
  for (size_t done = 0; done < bytes.size() && fd >= 0;) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += n;
    else if (n < 0 && errno != EAGAIN && errno != EINTR) return;  // the door has gone
    else Pump(0.01);
  }
}

void StandInHost::Attach(const std::string& channel, int fd) {
  fcntl(fd, F_SETFL, O_NONBLOCK);
  channels_[channel].fd = fd;
}

const std::string& StandInHost::Bytes(const std::string& channel) { return channels_[channel].bytes; }

int StandInHost::Finish(double seconds) {
  if (ended_) return status_;
  const double end = MonotonicSeconds() + seconds;
  for (;;) {
    int st;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
      ended_ = true;
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      // What the program wrote last is still to be read; its ends are closed.
      for (bool open = true; open;) {
        Pump(0.05);
        open = false;
        for (auto& [name, c] : channels_) {
          if (c.fd < 0) continue;
          // A passed socket or terminal the host still holds a copy of
          // never ends by itself: read what is there and stop.
          pollfd p{c.fd, POLLIN, 0};
          if (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) open = true;
        }
      }
      return status_;
    }
    if (MonotonicSeconds() > end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      ended_ = true;
      return status_ = -1;
    }
    Pump(0.02);
  }
}

}  // namespace zarvo::test
