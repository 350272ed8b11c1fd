// SPDX-License-Identifier: MIT
// Notes for the system log, from any part of the platform.
#pragma once

#include <string>

namespace zarvo {

/// A note for the system log (facility user).
void LogNotice(const std::string& message, bool error);

}  // namespace zarvo
