// SPDX-License-Identifier: MIT
// Work that reads files which may hang (a stalled network share, a FIFO),
// done in a child process the door can give up on.
#pragma once

#include <functional>
#include <string>

#include "core/status.h"

namespace zarvo {

/// Runs `work` in a child process for at most `seconds`; ok with the text
/// it made in *out when it succeeded in time, a failure when it failed,
/// took longer (the child is killed) or could not be started.
Status RunInChild(const std::function<Status(std::string* out)>& work, int seconds,
                  std::string* out);

}  // namespace zarvo
