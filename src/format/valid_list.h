// SPDX-License-Identifier: MIT
// The rule that holds an answer against a question's list of valid
// responses; the door asks again by it and zarvo-sysop pairs by it.
#pragma once

#include <string>

namespace zarvo {

/// True when the answer, trimmed of spaces and padded with one space on each
/// side, occurs in the padded list (letters compared in capitals).
/// With `cp437Letters` the letters of code page 437 are compared in
/// capitals too, as the code page pairs them (UpperCp437).
bool MatchesValidList(const std::string& answer, const std::string& validList,
                      bool cp437Letters = false);

}  // namespace zarvo
