// SPDX-License-Identifier: MIT
// The caller's replies about the screen: cursor position reports in any
// bytes, reported exactly where the bytes so far end in ESC [ row ; column R
// (one to four digits each) and with those numbers; and a telnet window
// size between the fuzzer's data bytes, its 255s doubled, taken back as
// sent, whatever came before it.
#include <cstdint>
#include <string>

#include "codec/cursor_report.h"
#include "codec/telnet.h"
#include "fuzz_check.h"

namespace {

/// The report the bytes up to `end` (exclusive) finish with, if any.
bool EndsWithReport(const std::string& s, size_t end, int* row, int* column) {
  size_t i = end;
  if (i == 0 || s[--i] != 'R') return false;
  auto digits = [&](int* value) {
    size_t n = 0;
    *value = 0;
    int scale = 1;
    while (n < 4 && i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') {
      *value += (s[i - 1] - '0') * scale;
      scale *= 10;
      --i;
      ++n;
    }
    return n > 0;
  };
  if (!digits(column) || i == 0 || s[--i] != ';') return false;
  if (!digits(row) || i < 2) return false;
  return s[i - 1] == '[' && s[i - 2] == '\x1b';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  zarvo::CursorReportScanner scanner;
  for (size_t i = 0; i < bytes.size(); ++i) {
    scanner.Feed(static_cast<unsigned char>(bytes[i]));
    int row = -1, column = -1, wantRow = -1, wantColumn = -1;
    const bool told = scanner.Take(&row, &column);
    const bool want = EndsWithReport(bytes, i + 1, &wantRow, &wantColumn);
    FUZZ_CHECK(told == want);
    if (told) FUZZ_CHECK(row == wantRow && column == wantColumn);
  }

  // Any bytes, then plain data (no IAC, no CR) and a window size: the
  // size is what was sent, once the filter is back in data.
  if (size < 4) return 0;
  const unsigned w = data[0] << 8 | data[1], h = data[2] << 8 | data[3];
  zarvo::TelnetFilter filter;
  for (size_t i = 4; i < size; ++i) filter.Feed(data[i]);
  int width = -1, height = -1;
  if (filter.TakeWindowSize(&width, &height))
    FUZZ_CHECK(width >= 0 && width <= 65535 && height >= 0 && height <= 65535);
  // IAC SE ends any subnegotiation left open (the first pair may be taken
  // as an escaped 255 and data inside it, or as an option); data then
  // leaves the filter in data.
  for (unsigned char b : std::string("\xff\xf0\xff\xf0\xff\xf0xy", 8)) filter.Feed(b);
  std::string naws = "\xff\xfa\x1f";
  for (unsigned char b : {w >> 8, w & 0xff, h >> 8, h & 0xff}) {
    naws += static_cast<char>(b);
    if (b == 0xff) naws += static_cast<char>(0xff);
  }
  naws += "\xff\xf0";
  for (unsigned char b : naws) FUZZ_CHECK(filter.Feed(b) == -1);
  FUZZ_CHECK(filter.TakeWindowSize(&width, &height));
  FUZZ_CHECK(width == static_cast<int>(w) && height == static_cast<int>(h));
  FUZZ_CHECK(filter.Feed('z') == 'z');
  return 0;
}
