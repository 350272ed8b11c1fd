// SPDX-License-Identifier: MIT
// A caller's block (its JSON object) told as a short letter to the sysop:
// the subject and the lines that mail and netmail both send.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/status.h"

namespace zarvo::answers {

/// How the run ended, as the completion hook is told it.
struct RunEvent {
  std::string event;   // ZARVO_EVENT: "completed", "ended-early" or empty
  std::string reason;  // ZARVO_REASON
  std::string node;    // ZARVO_NODE; "" or "0" for none
  /// From the hook's environment; each empty when it is not set.
  static RunEvent FromEnvironment();
};

struct Letter {
  std::string subject;  // UTF-8, one line, no control characters
  std::vector<std::string> lines;  // UTF-8, without line ends
};

/// The letter for one block; throws nlohmann's exceptions when the object
/// is not a block.
Letter BlockLetter(const nlohmann::json& block, const RunEvent& event);

/// JSON Lines from `in`: each non-empty line must be a block's object.
/// False with *error naming the line when one is not.
Status ReadBlocks(std::istream& in, std::vector<nlohmann::json>* blocks);

/// The letters of the blocks on `in`, told how the run ended by the hook's
/// environment; false after a message on `err` (naming `command`) when the
/// input holds no block or something else.
bool ReadLetters(std::istream& in, const char* command, std::vector<Letter>* letters,
                 std::ostream& err);

}  // namespace zarvo::answers
