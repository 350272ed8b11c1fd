// SPDX-License-Identifier: MIT
// The key filter over any bytes, read in pieces the fuzzer chooses: the same
// keys as a second, whole-text reading of the sequence rules and as one read
// of everything; never a 27 or a 127; text without ESC and 127 unchanged.
// Behind the telnet filter the keys hold the same promises.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "codec/key_filter.h"
#include "codec/telnet.h"

namespace {

bool Printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

/// The keys in `s`, found by looking ahead in the whole text.
std::string Reference(const std::string& s) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (at(i) != 27) {
      out += at(i) == 127 ? '\b' : s[i];
      ++i;
      continue;
    }
    size_t k = i + 1;  // after the ESC
    if (k == s.size()) break;
    if (s[k] != '[' && s[k] != 'O') {
      i = k;  // the ESC alone is dropped
      continue;
    }
    ++k;
    // ESC [ [ x: one more byte ends the sequence.
    if (s[k - 1] == '[' && k < s.size() && s[k] == '[') {
      ++k;
      if (k < s.size() && Printable(at(k))) ++k;
      i = k;
      continue;
    }
    // ESC [ and ESC O alike: parameter bytes, then a final byte.
    size_t length = 2;
    while (k < s.size() && Printable(at(k))) {
      const unsigned char c = at(k++);
      if (c >= 0x40 || ++length == zarvo::KeyFilter::kMaxSequence) break;
    }
    i = k;
  }
  return out;
}

std::string Feed(zarvo::KeyFilter& filter, const std::string& piece) {
  std::string out;
  for (char c : piece) {
    const int got = filter.Feed(static_cast<unsigned char>(c));
    FUZZ_CHECK(got >= -1 && got <= 255);
    FUZZ_CHECK(got != 27 && got != 127);
    if (got >= 0) out += static_cast<char>(got);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::vector<size_t> cuts(in.ConsumeIntegralInRange<size_t>(0, 8));
  for (size_t& cut : cuts) cut = in.ConsumeIntegralInRange<size_t>(0, 64);
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  zarvo::KeyFilter whole;
  const std::string keys = Feed(whole, bytes);
  FUZZ_CHECK(keys == Reference(bytes));
  if (bytes.find_first_of(std::string("\x1b\x7f")) == std::string::npos)
    FUZZ_CHECK(keys == bytes);

  zarvo::KeyFilter split;
  std::string pieces;
  size_t at = 0;
  for (size_t cut : cuts) {
    const std::string piece = bytes.substr(std::min(at, bytes.size()), cut);
    pieces += Feed(split, piece);
    at += cut;
  }
  if (at < bytes.size()) pieces += Feed(split, bytes.substr(at));
  FUZZ_CHECK(pieces == keys);
  FUZZ_CHECK(split.InSequence() == whole.InSequence());

  // A telnet remote line: the telnet filter first.
  zarvo::TelnetFilter telnet;
  zarvo::KeyFilter behind;
  std::string passed;
  for (char c : bytes) {
    const int t = telnet.Feed(static_cast<unsigned char>(c));
    if (t >= 0) passed += static_cast<char>(t);
  }
  FUZZ_CHECK(Feed(behind, passed) == Reference(passed));
  return 0;
}
