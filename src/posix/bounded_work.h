// SPDX-License-Identifier: MIT
// Work that reads files which may hang (a stalled network share, a FIFO),
// done in a child process the door can give up on.
#pragma once

#include <functional>
#include <string>

namespace zarvo {

/// Runs `work` in a child process for at most `seconds`; true with the text
/// it made in *out when it succeeded in time, false with *why set when it
/// failed, took longer (the child is killed) or could not be started.
bool RunInChild(const std::function<bool(std::string* out, std::string* why)>& work, int seconds,
                std::string* out, std::string* why);

}  // namespace zarvo
