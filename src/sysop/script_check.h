// SPDX-License-Identifier: MIT
// What a sysop wants to know about a question script before callers meet it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "answers/script_model.h"

namespace zarvo::sysop {

struct Finding {
  uint64_t lineNumber = 0;  // 0: the script as a whole
  std::string message;
};

/// How many lines either side a "G" line looks for its "N" line (and the
/// reverse), never across a question.
inline constexpr size_t kPartnerDistance = 5;

/// The caller's screen and letters the script is checked for, as the
/// node's settings give them.
struct CheckRules {
  size_t width = 80;          // a line must leave the last column free
  size_t height = 0;          // rows; 0: not known, no run is too tall
  bool cp437Letters = false;  // ZARVO_LETTERS=cp437: answers may hold them
};

/// The findings, in line order.
std::vector<Finding> CheckScript(const answers::Script& script,
                                 const CheckRules& rules = CheckRules{});

/// For --verbose: one line per valid-response list, naming the answers the
/// door's validator accepts for it.
std::vector<Finding> DescribeLists(const answers::Script& script,
                                   const CheckRules& rules = CheckRules{});

/// How many columns the text takes on the caller's screen: ANSI sequences
/// take none, a backspace one back, a tab to the next multiple of 8.
size_t ShownWidth(const std::string& text);

}  // namespace zarvo::sysop
