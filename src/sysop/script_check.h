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

/// The findings, in line order.
std::vector<Finding> CheckScript(const Script& script);

/// For --verbose: one line per valid-response list, naming the answers the
/// door's validator accepts for it.
std::vector<Finding> DescribeLists(const Script& script);

/// How many columns the text takes on the caller's screen: ANSI sequences
/// take none, a backspace one back, a tab to the next multiple of 8.
size_t ShownWidth(const std::string& text);

}  // namespace zarvo::sysop
