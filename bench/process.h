// SPDX-License-Identifier: MIT
// Starting the programs under test: to their end with nothing attached, or
// on a remote line and a local screen (the tests' pseudo-terminal harness)
// through bench/spawn, which reports the program's own CPU time and peak
// memory once it has been reaped.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace zarvo::bench {

/// What the kernel accounts for a program once it is reaped.
struct Usage {
  int status = -1;
  double wallS = 0;
  double cpuS = 0;
  long maxRssKiB = 0;  // ru_maxrss, what /usr/bin/time -v shows
};

/// Runs `argv` in `dir` to its end, standard input and output on /dev/null;
/// `door` adds the ports that lead nowhere; `account` runs it through spawn
/// for its CPU time and peak memory.
Usage RunQuiet(const std::string& dir, std::vector<std::string> argv, bool door,
               bool account = false);

enum class Line { kNone, kPty, kTcp };

/// A program on a remote line (ZARVO_COM1: a pty path or fd:N of a TCP
/// socket) with its local screen on another pty; both are drained.
class Node {
 public:
  /// `wrapper`: a tool the program runs under (strace, valgrind), instead
  /// of being accounted.
  Node(const test::ScratchDir& dir, const std::string& binary,
       const std::vector<std::string>& args, Line line, bool account = true,
       const std::vector<std::string>& wrapper = {});
  ~Node();

  pid_t pid() const { return pid_; }
  int remote() const { return process_->remoteMaster(); }
  int local() const { return process_->localMaster(); }
  const std::string& remoteBytes() const { return process_->remote(); }

  bool WaitRemote(const std::string& text, double seconds = 20);
  /// Lets `seconds` pass while draining output.
  void Idle(double seconds);
  /// Sends all bytes as fast as the remote line takes them.
  void Send(const std::string& bytes) { process_->SendRemote(bytes); }
  void HangUp() { process_->HangUp(); }
  /// Waits for the end (killing the program after `seconds`); returns its
  /// status, the seconds since it was started and, when accounted, its CPU
  /// time and peak memory.
  Usage Finish(double seconds = 120);

 private:
  std::string report_;
  std::unique_ptr<test::DoorProcess> process_;
  pid_t pid_ = -1;
  double started_ = 0;
  bool finished_ = false;
};

}  // namespace zarvo::bench
