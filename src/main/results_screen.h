// SPDX-License-Identifier: MIT
// The results as the caller sees them: per question with a list, each
// listed answer's count, its share of the callers who answered and a bar,
// fitted to the caller's width.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarvo {

struct QuestionResult {
  int number = 0;
  uint64_t answered = 0;
  std::string text;  // the question as the script shows it, trimmed
  std::vector<std::pair<std::string, uint64_t>> rows;  // answer, count
};

struct Results {
  uint64_t callers = 0;
  std::vector<QuestionResult> questions;
};

/// Reads the text ResultsText makes; false when it is not such a text.
bool ParseResults(const std::string& text, Results* results);

/// The screen lines, none wider than `width` - 1 columns; bars in the
/// full block of code page 437 when `blocks`, else in "#".
std::vector<std::string> ResultLines(const Results& results, int width, bool blocks);

}  // namespace zarvo
