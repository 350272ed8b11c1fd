// SPDX-License-Identifier: MIT
// Passing over the plain bytes of a text 16 at a time, for an output that
// escapes or converts the few that are not: most of a caller's text is
// plain.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zarvo::answers {

/// What a scan stops at, besides the control bytes below 0x20.
struct ByteStops {
  bool high;     // bytes from 0x80
  char first;    // and these two (0: none)
  char second;
};

/// The index of the first byte from `from` on that `stops` names, or a
/// smaller one: the caller tests each byte it stops at. Never past `size`.
inline size_t SkipPlain(const char* data, size_t from, size_t size, ByteStops stops) {
  size_t i = from;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i below = _mm_set1_epi8(0x1F);
  // A byte left unnamed is a control byte, a stop anyway.
  const __m128i first = _mm_set1_epi8(stops.first ? stops.first : 1);
  const __m128i second = _mm_set1_epi8(stops.second ? stops.second : 1);
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    // Signed, bytes from 0x80 are below 0x20 too.
    const __m128i control = stops.high ? _mm_cmplt_epi8(v, space)
                                       : _mm_cmpeq_epi8(_mm_min_epu8(v, below), v);
    const __m128i hit = _mm_or_si128(
        control, _mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second)));
    if (_mm_movemask_epi8(hit) != 0) return i;
  }
#else
  (void)data;
  (void)stops;
#endif
  return i;
}

}  // namespace zarvo::answers
