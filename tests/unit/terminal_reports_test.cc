// SPDX-License-Identifier: MIT
// What a caller's terminal tells about itself, read as pure code: the
// telnet window size (IAC SB NAWS) and the cursor position report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/cursor_report.h"
#include "codec/telnet.h"

namespace zarvo {
namespace {

using namespace std::string_literals;

TEST(TerminalReports, TelnetWindowSizes) {
  const struct {
    const char* name;
    std::string wire;
    std::string keys;  // what the caller typed among them
    bool told;
    int width, height;
    bool refused;
  } cases[] = {
      {"132x50", "a\xff\xfa\x1f\x00\x84\x00\x32\xff\xf0" "b"s, "ab", true, 132, 50, false},
      {"0x0", std::string("\xff\xfa\x1f\x00\x00\x00\x00\xff\xf0", 9), "", true, 0, 0, false},
      // A byte 255 of the size comes doubled.
      {"255x24", std::string("\xff\xfa\x1f\x00\xff\xff\x00\x18\xff\xf0", 10), "", true, 255, 24, false},
      {"the latest counts",
       std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\xff\xfa\x1f\x00\x6a\x00\x0e\xff\xf0", 18), "",
       true, 106, 14, false},
      {"another option's subnegotiation", "\xff\xfa\x18\x00VT100\xff\xf0x"s, "x",
       false, 0, 0, false},
      {"too short", std::string("\xff\xfa\x1f\x00\x50\xff\xf0", 7), "", false, 0, 0, false},
      {"refused", "\xff\xfc\x1fq", "q", false, 0, 0, true},
      {"agreed, size to come", "\xff\xfb\x1f", "", false, 0, 0, false},
      {"another option refused", "\xff\xfc\x18", "", false, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      TelnetFilter filter;
      std::string keys;
      for (unsigned char b : c.wire)
        if (int k = filter.Feed(b); k >= 0) keys += static_cast<char>(k);
      int width = -1, height = -1;
      EXPECT_EQ(keys, c.keys);
      EXPECT_EQ(filter.SizeNews(), c.told || c.refused);
      EXPECT_EQ(filter.TakeWindowSize(&width, &height), c.told);
      if (c.told) {
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
      }
      EXPECT_EQ(filter.TakeWindowSizeRefused(), c.refused);
      EXPECT_FALSE(filter.TakeWindowSize(&width, &height));
      EXPECT_FALSE(filter.SizeNews());
    }
  }
}

TEST(TerminalReports, CursorPositionReports) {
  const struct {
    std::string bytes;
    bool told;
    int row, column;
  } cases[] = {
      {"\x1b[25;80R", true, 25, 80},
      {"ab\x1b[50;132Rcd", true, 50, 132},
      {"\x1b[1;1R", true, 1, 1},
      {"\x1b[9999;9999R", true, 9999, 9999},
      {"\x1b[10000;80R", false, 0, 0},  // five digits are no report
      {"\x1b[;80R", false, 0, 0},
      {"\x1b[25;R", false, 0, 0},
      {"\x1b[25R", false, 0, 0},
      {"\x1b[A", false, 0, 0},           // a cursor key
      {"\x1b[1;5A", false, 0, 0},        // a modified cursor key
      {"\x1b\x1b[3;4R", true, 3, 4},     // a lone ESC before it
      {"\x1b[2;3R\x1b[4;5R", true, 4, 5},  // the latest counts
      {"[25;80R", false, 0, 0},
  };
  for (const auto& c : cases) {
    CursorReportScanner scanner;
    for (unsigned char b : c.bytes) scanner.Feed(b);
    int row = -1, column = -1;
    EXPECT_EQ(scanner.told(), c.told) << testing::PrintToString(c.bytes);
    EXPECT_EQ(scanner.Take(&row, &column), c.told) << testing::PrintToString(c.bytes);
    if (c.told) {
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(column, c.column);
    }
    EXPECT_FALSE(scanner.Take(&row, &column));
  }
}

}  // namespace
}  // namespace zarvo
