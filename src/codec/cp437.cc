// SPDX-License-Identifier: MIT
#include "codec/cp437.h"

namespace zarvo {

namespace {
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
}  // namespace

char32_t Cp437ToUnicode(unsigned char byte) {
  return byte < 128 ? byte : kHigh[byte - 128];
}

int UnicodeToCp437(char32_t code) {
  if (code < 0x80) return static_cast<int>(code);
  for (int b = 0; b < 128; ++b)
    if (kHigh[b] == code) return 128 + b;
  return -1;
}

int Utf8Keys::Feed(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xC0) {
    if (left_ == 0) return -1;  // a continuation without its lead
    code_ = (code_ << 6) | (byte & 0x3F);
    if (--left_ > 0) return -1;
    return UnicodeToCp437(code_);
  }
  // Anything else ends a broken sequence and is read afresh.
  left_ = 0;
  if (byte < 0x80) return byte;
  if (byte >= 0xF8) return -1;
  left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
  code_ = byte & (0x3F >> left_);
  return -1;
}

namespace {

/// Each high byte's UTF-8 bytes, worked out once: its length, then them.
struct Utf8Table {
  char bytes[128][4];
  Utf8Table() {
    for (int b = 0; b < 128; ++b) {
      const char32_t u = kHigh[b];
      char* out = bytes[b];
      if (u < 0x800) {
        out[0] = 2;
        out[1] = static_cast<char>(0xC0 | (u >> 6));
        out[2] = static_cast<char>(0x80 | (u & 0x3F));
      } else {
        out[0] = 3;
        out[1] = static_cast<char>(0xE0 | (u >> 12));
        out[2] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (u & 0x3F));
      }
    }
  }
};

const Utf8Table& HighAsUtf8() {
  static const Utf8Table table;
  return table;
}

}  // namespace

const char* Cp437HighAsUtf8(unsigned char byte) { return HighAsUtf8().bytes[byte - 128]; }

void AppendCp437AsUtf8(std::string_view bytes, std::string* out) {
  const Utf8Table& table = HighAsUtf8();
  size_t plain = 0;  // bytes below 128 not yet appended
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 128) continue;
    out->append(bytes.data() + plain, i - plain);
    const char* utf8 = table.bytes[byte - 128];
    out->append(utf8 + 1, static_cast<size_t>(utf8[0]));
    plain = i + 1;
  }
  out->append(bytes.data() + plain, bytes.size() - plain);
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  AppendCp437AsUtf8(bytes, &out);
  return out;
}

bool NextUtf8(std::string_view text, size_t* at, char32_t* code) {
  const auto lead = static_cast<unsigned char>(text[*at]);
  if (lead < 0x80) {
    *code = lead;
    ++*at;
    return true;
  }
  const size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  bool whole = length > 0 && *at + length <= text.size();
  char32_t c = lead & (0x7F >> length);
  for (size_t k = 1; whole && k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[*at + k]);
    whole = (next & 0xC0) == 0x80;
    c = (c << 6) | (next & 0x3F);
  }
  // The shortest form of a character only: an overlong one could smuggle a
  // NUL or a line end past the reader.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (whole && (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) whole = false;
  if (!whole) {
    ++*at;
    return false;
  }
  *code = c;
  *at += length;
  return true;
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    char32_t code = 0;
    const int byte = NextUtf8(text, &at, &code) ? UnicodeToCp437(code) : -1;
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace zarvo
