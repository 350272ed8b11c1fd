// SPDX-License-Identifier: MIT
// The sysop's completion hook: a command run through /bin/sh after a
// caller's block is written, detached from the door, the remote line and
// the host's terminal, so that the host gets its node back at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/platform.h"

namespace zarvo {

struct HookJob {
  std::string command;  // the sysop's, as set; never holds caller text
  int timeoutSeconds = 60;
  /// NAME=value pairs added to the hook's environment.
  std::vector<std::string> environment;
  /// Makes what goes to the hook's standard input; run in the detached
  /// process, so reading files there costs the door nothing. A failure when
  /// it cannot be made (the hook then reads nothing).
  std::function<Status(std::string* input)> input;
};

/// Makes the JSON of a caller's block for the hook from the script and the
/// answer file (given by their paths).
using BlockEncoder = std::function<Status(const RunEnd& end, const std::string& script,
                                          const std::string& answers, std::string* json)>;

/// The hook's job after the run `end`: the sysop's `command`, the run's
/// facts in its environment, the file names as absolute paths, the block's
/// JSON (from `encoder`, when given) on its input.
HookJob RunEndJob(const RunEnd& end, const std::string& command, int timeoutSeconds,
                  const BlockEncoder& encoder);

/// Where the supervisor's notices go: a line and whether it is a failure.
using HookLog = std::function<void(const std::string& line, bool failure)>;

/// Starts the hook in a process of its own session and returns as soon as
/// that process is on its way (it is not waited for). Its notices go to the
/// system log.
void LaunchHook(const HookJob& job);

/// The supervisor's part, in the calling process: runs the command with
/// `input` on its standard input, logs each line it writes and how it
/// ended, and kills it (its whole process group) once it has run for
/// timeoutSeconds. Returns when it has ended.
void SuperviseHook(const HookJob& job, const std::string& input, const HookLog& log);

}  // namespace zarvo
