// SPDX-License-Identifier: MIT
// The word a mistyped one was meant to be: for "did you mean" in both
// programs' reports.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

/// Letters added, dropped or changed, or two neighbours swapped, to make
/// `a` into `b`.
inline size_t EditDistance(std::string_view a, std::string_view b) {
  const size_t n = b.size();
  std::vector<size_t> before(n + 1), row(n + 1), now(n + 1);
  for (size_t j = 0; j <= n; ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    now[0] = i;
    for (size_t j = 1; j <= n; ++j) {
      now[j] = std::min({row[j] + 1, now[j - 1] + 1, row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        now[j] = std::min(now[j], before[j - 2] + 1);
    }
    before = row;
    row = now;
  }
  return row[n];
}

/// The candidate nearest to `word` (the first of equals); "" when there is
/// none, or when the nearest needs more than `most` edits.
inline std::string NearestWord(std::string_view word, const std::vector<std::string>& candidates,
                               size_t most = SIZE_MAX) {
  std::string best;
  size_t bestDistance = SIZE_MAX;
  for (const std::string& candidate : candidates) {
    const size_t d = EditDistance(word, candidate);
    if (d < bestDistance) {
      bestDistance = d;
      best = candidate;
    }
  }
  return bestDistance <= most ? best : "";
}

}  // namespace zarvo
