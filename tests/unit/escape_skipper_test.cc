// SPDX-License-Identifier: MIT
// The one reading of escape sequences in output: which bytes take no column.
#include <gtest/gtest.h>

#include <string>

#include "codec/escape_sequence.h"

namespace zarvo {
namespace {

TEST(EscapeSkipper, KeepsTextAndDropsEverySequence) {
  const struct {
    std::string output, text;
  } cases[] = {
      {"plain", "plain"},
      {"\x1b[1;33mgold\x1b[0m", "gold"},
      {"\x1b[2J\x1b[Hhome", "home"},
      {"\x1b" "7saved\x1b" "8", "saved"},  // ESC and one byte
      {"\x1b\x1bx", "x"},                    // ESC then ESC: the pair is one sequence
      {"a\x1b[", "a"},                       // cut short at the end
      {"\x1b[12;40Hat", "at"},
  };
  for (const auto& c : cases) {
    EscapeSkipper escape;
    std::string text;
    for (const char ch : c.output)
      if (!escape.InSequence(static_cast<unsigned char>(ch))) text += ch;
    EXPECT_EQ(text, c.text) << c.output;
  }
}

}  // namespace
}  // namespace zarvo
