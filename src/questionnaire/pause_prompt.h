// SPDX-License-Identifier: MIT
// The pause prompt. The rule that holds answers against the script's list
// of valid responses, which PlayScript asks again by, is format/valid_list.h.
#pragma once

#include <string>

#include "format/valid_list.h"

namespace zarvo {

class ExitPaths;
class Terminal;

/// Shows the prompt and waits for Enter; Ctrl-C ends the door.
void PausePrompt(Terminal& terminal, ExitPaths& exits, const std::string& prompt);

}  // namespace zarvo
