// SPDX-License-Identifier: MIT
// The one UTF-8 and code page 437 codec: every byte there and back, and
// broken or split sequences, each byte of one read as its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/cp437.h"

namespace zarvo {
namespace {

TEST(Cp437Codec, EveryByteGoesToUtf8AndBack) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Cp437ToUtf8(byte);
    EXPECT_EQ(utf8.size() == 1, b < 128) << b;
    EXPECT_EQ(Utf8ToCp437(utf8), byte) << b;
    // Through the keys, a byte at a time, as a caller's terminal sends them.
    Utf8Keys keys;
    int got = -1;
    for (size_t i = 0; i < utf8.size(); ++i) {
      got = keys.Feed(static_cast<unsigned char>(utf8[i]));
      if (i + 1 < utf8.size()) {
        EXPECT_EQ(got, -1) << b << " at " << i;
      }
    }
    EXPECT_EQ(got, b);
  }
}

TEST(Cp437Codec, BrokenSequencesLoseNoByteAfterThem) {
  const struct {
    const char* utf8;
    const char* cp437;
  } cases[] = {
      {"\xC3" "A", "?A"},                 // a lead, then no continuation
      {"\xC3\xA9" "A", "\x82" "A"},       // the whole character
      {"\xE2\x94" "A", "??A"},            // a three-byte sequence cut short
      {"\xE2\x94", "??"},                 // cut at the end of the text
      {"\xA9" "A", "?A"},                 // a continuation with no lead
      {"\xC0\x80" "A", "??A"},            // an overlong NUL
      {"\xED\xA0\x80", "???"},            // a surrogate
      {"\xF4\x90\x80\x80", "????"},       // past U+10FFFF
      {"\xF0\x9F\x98\x80" "x", "?x"},     // a character the code page lacks
      {"\xFF" "A", "?A"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.cp437) << c.utf8;
}

TEST(Cp437Codec, KeysSplitAcrossReadsAndBrokenOnesAreDropped) {
  const struct {
    const char* bytes;
    std::vector<int> keys;  // what each byte gives
  } cases[] = {
      {"\xC3\xA9", {-1, 0x82}},
      {"\xE2\x94\x80", {-1, -1, 0xC4}},
      {"\xC3" "A", {-1, 'A'}},           // the broken sequence dropped, the A kept
      {"\xE2\x94" "A", {-1, -1, 'A'}},
      {"\xA9" "A", {-1, 'A'}},
  };
  for (const auto& c : cases) {
    Utf8Keys keys;
    const std::string bytes = c.bytes;
    ASSERT_EQ(bytes.size(), c.keys.size()) << c.bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
      EXPECT_EQ(keys.Feed(static_cast<unsigned char>(bytes[i])), c.keys[i]) << c.bytes << " at " << i;
  }
}

}  // namespace
}  // namespace zarvo
