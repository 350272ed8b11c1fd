// SPDX-License-Identifier: MIT
// What a caller's terminal tells, among the caller's keys: over a session
// built of typed keys, telnet window sizes (a 255 in them doubled) and
// cursor position reports, read through the telnet filter, the cursor
// report scanner and the key filter as the door reads them, the keys come
// out unchanged, the last window size and the last report are the ones
// taken, and nothing of a report reaches the keys. Any bytes at all never
// give a report with more than four digits.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "codec/cursor_report.h"
#include "codec/key_filter.h"
#include "codec/telnet.h"

namespace {

void AnyBytes(const std::string& bytes) {
  zarvo::CursorReportScanner scanner;
  for (unsigned char b : bytes) scanner.Feed(b);
  int row = -1, column = -1;
  if (scanner.Take(&row, &column)) FUZZ_CHECK(row >= 0 && row <= 9999 && column >= 0 && column <= 9999);
  FUZZ_CHECK(!scanner.Take(&row, &column));
}

std::string Escaped(int value) {
  std::string out;
  for (int b : {value >> 8, value & 0xff}) {
    out += static_cast<char>(b);
    if (b == 0xff) out += static_cast<char>(b);
  }
  return out;
}

void BuiltSession(FuzzedDataProvider& in) {
  std::string wire, keys;
  int width = -1, height = -1, row = -1, column = -1;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
      case 0: {
        // Printable keys: no ESC, no IAC, no CR (whose pairs the filter joins).
        const char c = static_cast<char>(in.ConsumeIntegralInRange(0x20, 0x7e));
        wire += c;
        keys += c;
        break;
      }
      case 1:
        width = in.ConsumeIntegralInRange(0, 0xffff);
        height = in.ConsumeIntegralInRange(0, 0xffff);
        wire += "\xff\xfa\x1f" + Escaped(width) + Escaped(height) + "\xff\xf0";
        break;
      case 2:
        row = in.ConsumeIntegralInRange(1, 9999);
        column = in.ConsumeIntegralInRange(1, 9999);
        wire += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
        break;
    }
  }
  zarvo::TelnetFilter telnet;
  zarvo::CursorReportScanner scanner;
  zarvo::KeyFilter filter;
  std::string got;
  for (unsigned char b : wire) {
    const int c = telnet.Feed(b);
    if (c < 0) continue;
    scanner.Feed(static_cast<unsigned char>(c));
    const int key = filter.Feed(static_cast<unsigned char>(c));
    if (key >= 0) got += static_cast<char>(key);
  }
  FUZZ_CHECK(got == keys);
  int w = -1, h = -1;
  FUZZ_CHECK(telnet.TakeWindowSize(&w, &h) == (width >= 0));
  if (width >= 0) FUZZ_CHECK(w == width && h == height);
  int r = -1, col = -1;
  FUZZ_CHECK(scanner.Take(&r, &col) == (row >= 0));
  if (row >= 0) FUZZ_CHECK(r == row && col == column);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  AnyBytes(std::string(reinterpret_cast<const char*>(data), size));
  FuzzedDataProvider in(data, size);
  BuiltSession(in);
  return 0;
}
