// SPDX-License-Identifier: MIT
// Finds every LF of a stretch of bytes in one pass, and its first NUL, so a
// reader need not search again for each line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarvo::answers {

/// Appends `base + i` for every i with data[i] == '\n', in order; returns the
/// index of the first NUL byte, or `size` when there is none.
size_t FindLineEnds(const char* data, size_t size, uint64_t base, std::vector<uint64_t>* ends);

}  // namespace zarvo::answers
