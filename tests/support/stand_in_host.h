// SPDX-License-Identifier: MIT
// A board host in miniature, as the tests of the host conventions need one:
// it starts a program (the door by default) in a node directory with exactly
// the descriptors a host leaves open: standard input and output on a
// pseudo-terminal or on two pipes, standard error on a pipe of its own, and
// the descriptors it passes at the numbers it chooses. Nothing else is
// inherited, so the door's own descriptors have known numbers.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "pty_harness.h"

namespace zarvo::test {

class StandInHost {
 public:
  /// kSocket: standard input and output are one connected socket, the
  /// caller's, as some hosts hand a telnet connection over.
  enum class Stdio { kPty, kPipes, kSocket };
  /// What the host passes at a descriptor number.
  enum class Passed {
    kSocket,    // a connected socket pair; the host keeps the other end
    kPty,       // the slave of a pseudo-terminal; the host keeps the master
    kPipe,      // the read end of a pipe
    kFile,      // a file of the node directory, read and written (named in `file`)
  };
  struct Pass {
    int number;
    Passed what;
    std::string file;
  };
  struct Options {
    Stdio stdio = Stdio::kPty;
    std::vector<Pass> passed;
    std::map<std::string, std::string> env;  // added to PATH and TERM
    std::vector<std::string> args;           // after the program
    std::vector<std::string> wrapper;        // e.g. {"faketime", "-f", "+0 x60"}
    std::string program;                     // default: the door
  };
  StandInHost(const ScratchDir& dir, const Options& options);
  ~StandInHost();

  /// The channels the host sees: "stdio", "stderr", and each passed
  /// socket or pseudo-terminal by its number ("5").
  bool Wait(const std::string& channel, const std::string& text, double seconds = 10);
  void Send(const std::string& channel, const std::string& bytes);
  const std::string& Bytes(const std::string& channel);
  /// Makes `fd` (a connection the program made to the host) a channel.
  void Attach(const std::string& channel, int fd);
  /// Waits for the program to end: its exit status, -1 on time-out.
  int Finish(double seconds = 20);

 private:
  void Pump(double seconds);
  struct Channel {
    int fd = -1;   // the host's end (read)
    int out = -1;  // where the host writes, when it is another descriptor
    std::string bytes;
  };
  std::map<std::string, Channel> channels_;
  pid_t pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
};

}  // namespace zarvo::test
