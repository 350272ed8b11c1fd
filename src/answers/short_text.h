// SPDX-License-Identifier: MIT
// Comparisons of the few bytes of an answer line's prefix or an answer,
// byte by byte: cheaper there than a call to memcmp.
#pragma once

#include <cstddef>
#include <string_view>

namespace zarvo::answers {

/// True when `text` begins with `start`.
inline bool StartsWithShort(std::string_view text, std::string_view start) {
  if (text.size() < start.size()) return false;
  for (size_t i = 0; i < start.size(); ++i)
    if (text[i] != start[i]) return false;
  return true;
}

/// True when the two hold the same bytes.
inline bool SameShort(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithShort(a, b);
}

}  // namespace zarvo::answers
