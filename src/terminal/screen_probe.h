// SPDX-License-Identifier: MIT
// Learning the caller's screen size before the banner, when the sysop asks
// for it (ZARVO_SCREEN=auto): the telnet client's window size, else the
// drop file's, else where the cursor of an ANSI terminal stops when sent
// as far down and right as it goes.
#pragma once

#include <string>

#include "core/platform.h"
#include "core/run_facts.h"

namespace zarvo {

class Terminal;

/// Where the size came from, for the sysop: "telnet window size 132x50".
/// Empty when nothing was asked.
std::string LearnCallerScreen(Terminal& terminal, Clock& clock, const RunFacts& facts);

}  // namespace zarvo
