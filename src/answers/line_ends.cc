// SPDX-License-Identifier: MIT
#include "answers/line_ends.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarvo::answers {

namespace {

/// The scalar rest: bytes the wide loop does not cover.
size_t Scan(const char* data, size_t from, size_t size, uint64_t base, size_t nul,
            std::vector<uint64_t>* ends) {
  for (size_t i = from; i < size; ++i) {
    if (data[i] == '\n') ends->push_back(base + i);
    else if (data[i] == 0 && nul == size) nul = i;
  }
  return nul;
}

}  // namespace

size_t FindLineEnds(const char* data, size_t size, uint64_t base, std::vector<uint64_t>* ends) {
  size_t nul = size;
  size_t i = 0;
#if defined(__SSE2__)
  // 64 bytes at a time: one bit per byte for LF.
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  for (; i + 64 <= size; i += 64) {
    __m128i v[4];
    uint64_t lfs = 0;
    for (int k = 0; k < 4; ++k) {
      v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16 * k));
      lfs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v[k], lf))))
             << (16 * k);
    }
    // A NUL is rare (a binary file): one test for all 64 bytes, the byte
    // looked for only when there is one.
    const __m128i least = _mm_min_epu8(_mm_min_epu8(v[0], v[1]), _mm_min_epu8(v[2], v[3]));
    if (nul == size && _mm_movemask_epi8(_mm_cmpeq_epi8(least, zero)) != 0) {
      for (size_t k = i;; ++k)
        if (data[k] == 0) {
          nul = k;
          break;
        }
    }
    while (lfs) {
      ends->push_back(base + i + static_cast<size_t>(__builtin_ctzll(lfs)));
      lfs &= lfs - 1;
    }
  }
#endif
  return Scan(data, i, size, base, nul, ends);
}

}  // namespace zarvo::answers
