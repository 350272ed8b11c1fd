// SPDX-License-Identifier: MIT
#include "questionnaire/pause_prompt.h"

#include "core/exits.h"
#include "terminal/terminal.h"

namespace zarvo {

void PausePrompt(Terminal& terminal, ExitPaths& exits, const std::string& prompt) {
  const std::string shown = prompt.empty() ? "Press ENTER to continue " : prompt;
  terminal.RemoteWrite(shown, false);
  terminal.LocalWrite(shown, false);
  unsigned char c;
  for (;;) {
    c = terminal.ReadRemoteChar();
    if (c == 13 || c == 3) break;
    exits.KeyIgnored();
  }
  terminal.LocalWrite(" ", true);
  if (c == 3) exits.ReturnToBoard();
}

}  // namespace zarvo
