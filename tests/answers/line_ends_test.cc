// SPDX-License-Identifier: MIT
// The one-pass search finds every LF and the first NUL, as a byte-by-byte
// search does, wherever the bytes begin and end against its 64-byte steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "answers/line_ends.h"

namespace zarvo::answers {
namespace {

TEST(FindLineEnds, FindsWhatAByteSearchFinds) {
  std::string long_lines;
  for (int i = 0; i < 40; ++i) long_lines += std::string(static_cast<size_t>(i), 'a') + "\r\n";
  const std::string cases[] = {
      "",
      "\n",
      std::string(200, '\n'),
      std::string(63, 'x') + "\n" + std::string(64, 'y') + "\n",
      std::string(64, 'x') + "\r",
      std::string(130, 'x'),
      long_lines,
      std::string("ab\0cd\nef\0\n", 10),
      std::string(70, 'x') + std::string("\0\n\0", 3),
      std::string(1, '\0') + std::string(100, '\n'),
      "\xff\x8a\x0a\x0d\x0a\x80" + std::string(90, '\x8a') + "\n",
  };
  for (const std::string& whole : cases) {
    for (size_t from = 0; from <= std::min<size_t>(whole.size(), 70); ++from) {
      const std::string bytes = whole.substr(from);
      std::vector<uint64_t> expected;
      for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') expected.push_back(1000 + i);
      const void* nul = std::memchr(bytes.data(), 0, bytes.size());
      const size_t expectedNul =
          nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()) : bytes.size();
      std::vector<uint64_t> ends = {7};  // appended to, not replaced
      const size_t found = FindLineEnds(bytes.data(), bytes.size(), 1000, &ends);
      expected.insert(expected.begin(), 7);
      EXPECT_EQ(ends, expected) << whole.size() << " bytes from " << from;
      EXPECT_EQ(found, expectedNul) << whole.size() << " bytes from " << from;
    }
  }
}

}  // namespace
}  // namespace zarvo::answers
