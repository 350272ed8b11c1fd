// SPDX-License-Identifier: MIT
#include "echo_keys.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "proc_sample.h"

namespace zarvo::bench {

namespace {

/// Microseconds from writing `key` to the remote line to its echo.
double Keystroke(int fd, unsigned char key) {
  const double t0 = Now();
  for (;;) {
    const ssize_t w = write(fd, &key, 1);
    if (w == 1) break;
    if (w < 0 && errno != EAGAIN && errno != EINTR) Die("write to the remote line failed");
  }
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) Die("no echo within 5 s");
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      if (static_cast<unsigned char>(buffer[got - 1]) != key) Die("an echo that is not the key");
      return (Now() - t0) * 1e6;
    }
  }
}

unsigned char Key(int i) { return static_cast<unsigned char>(i % 2 ? 8 : 'a'); }

}  // namespace

LocalDrain::LocalDrain(const std::vector<Node*>& nodes) {
  for (Node* n : nodes) fds_.push_back({n->local(), POLLIN, 0});
  thread_ = std::thread([this] {
    char buffer[4096];
    while (!stop_)
      if (poll(fds_.data(), fds_.size(), 20) > 0)
        for (pollfd& p : fds_)
          if (p.revents & POLLIN) (void)!read(p.fd, buffer, sizeof buffer);
  });
}

LocalDrain::~LocalDrain() {
  stop_ = true;
  thread_.join();
}

std::vector<KeyTimes> TimeKeys(const std::vector<Node*>& nodes, int keys, int block) {
  LocalDrain drain(nodes);
  for (int i = 0; i < 200; ++i)  // warm-up, not counted
    for (Node* n : nodes) Keystroke(n->remote(), Key(i));
  std::vector<KeyTimes> out(nodes.size());
  std::vector<ProcSample> before;
  for (Node* n : nodes) before.push_back(SampleProc(n->pid()));
  for (int done = 0; done < keys; done += block)
    for (size_t k = 0; k < nodes.size(); ++k)
      for (int i = 0; i < block; ++i) out[k].us.push_back(Keystroke(nodes[k]->remote(), Key(i)));
  for (size_t k = 0; k < nodes.size(); ++k)
    out[k].cpuPerKeyUs = (SampleProc(nodes[k]->pid()).cpuNs - before[k].cpuNs) / 1e3 / keys;
  return out;
}

}  // namespace zarvo::bench
