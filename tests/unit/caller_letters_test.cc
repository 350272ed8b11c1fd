// SPDX-License-Identifier: MIT
// The letters of code page 437: which bytes they are, their capitals, and
// a UTF-8 caller's keys read as their bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/cp437.h"
#include "format/text_case.h"
#include "format/valid_list.h"

namespace zarvo {
namespace {

// Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü á í ó ú ñ Ñ
const char* const kLetters[] = {"Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è",
                                "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ", "ô", "ö", "ò",
                                "û", "ù", "ÿ", "Ö", "Ü", "á", "í", "ó", "ú", "ñ", "Ñ"};

TEST(CallerLetters, TheLettersAreTheirBytesInTheCodePage) {
  std::vector<int> bytes;
  for (int b = 0; b < 256; ++b)
    if (IsCp437Letter(static_cast<unsigned char>(b))) bytes.push_back(b);
  ASSERT_EQ(bytes.size(), std::size(kLetters));
  for (size_t i = 0; i < bytes.size(); ++i) {
    EXPECT_EQ(bytes[i], i < 27 ? 128 + static_cast<int>(i) : 160 + static_cast<int>(i) - 27);
    EXPECT_EQ(Utf8ToCp437(kLetters[i]), std::string(1, static_cast<char>(bytes[i]))) << i;
    Utf8Keys keys;
    int last = -2;
    for (unsigned char c : std::string(kLetters[i])) last = keys.Feed(c);
    EXPECT_EQ(last, bytes[i]) << kLetters[i];
  }
}

TEST(CallerLetters, CapitalsAsTheCodePagePairsThem) {
  const struct {
    const char* small;
    const char* capital;  // the same when the code page has no capital
  } pairs[] = {
      {"ç", "Ç"}, {"ü", "Ü"}, {"é", "É"}, {"ä", "Ä"}, {"å", "Å"}, {"æ", "Æ"}, {"ö", "Ö"},
      {"ñ", "Ñ"}, {"â", "â"}, {"à", "à"}, {"ê", "ê"}, {"ë", "ë"}, {"è", "è"}, {"ï", "ï"},
      {"î", "î"}, {"ì", "ì"}, {"ô", "ô"}, {"ò", "ò"}, {"û", "û"}, {"ù", "ù"}, {"ÿ", "ÿ"},
      {"á", "á"}, {"í", "í"}, {"ó", "ó"}, {"ú", "ú"},
  };
  int capitals = 0;
  for (const auto& p : pairs) {
    const char small = Utf8ToCp437(p.small)[0], capital = Utf8ToCp437(p.capital)[0];
    EXPECT_EQ(UpperCp437(small), capital) << p.small;
    EXPECT_EQ(UpperCp437(capital), capital) << p.capital;
    capitals += small != capital;
    // The valid-list test folds them only with the letters on.
    const std::string list = "Y " + std::string(1, capital) + "TE N";
    const std::string answer = std::string(1, small) + "te";
    EXPECT_TRUE(MatchesValidList(answer, list, true)) << p.small;
    EXPECT_EQ(MatchesValidList(answer, list, false), small == capital) << p.small;
  }
  EXPECT_EQ(capitals, 8);
  for (int b = 0; b < 128; ++b)
    EXPECT_EQ(UpperCp437(static_cast<char>(b)), UpperAscii(static_cast<char>(b))) << b;
}

TEST(CallerLetters, AUtf8CallersKeysSplitOrBroken) {
  const struct {
    std::vector<std::string> reads;  // the bytes as they come, read by read
    std::vector<int> keys;           // the keys given, -1 left out
  } cases[] = {
      {{"a\xc3\xa9z"}, {'a', 0x82, 'z'}},
      {{"\xc3", "\xa9"}, {0x82}},                       // split across reads
      {{"\xc3\x91\xc3", "\xb1"}, {0xA5, 0xA4}},         // Ñ ñ
      {{"\xe2\x82\xac", "x"}, {'x'}},                   // € is not in the code page
      {{"\xe2\x96", "\x91"}, {0xB0}},                   // ░, kept for the editor to drop
      {{"\xc3" "a"}, {'a'}},                            // a lead cut short by ASCII
      {{"\xc3\xc3\xa9"}, {0x82}},                       // a lead cut short by a lead
      {{"\xa9\xa9" "b"}, {'b'}},                        // continuations without a lead
      {{"\xf0\x9f\x98\x80\r"}, {'\r'}},                 // four bytes, not in the code page
      {{"\xff\xfe" "c"}, {'c'}},
  };
  for (const auto& c : cases) {
    Utf8Keys keys;
    std::vector<int> got;
    for (const auto& read : c.reads)
      for (unsigned char b : read)
        if (int k = keys.Feed(b); k >= 0) got.push_back(k);
    EXPECT_EQ(got, c.keys) << testing::PrintToString(c.reads);
  }
}

}  // namespace
}  // namespace zarvo
