// SPDX-License-Identifier: MIT
// Code page 437, the character set of the local screen, shown on terminals
// that speak UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

/// The Unicode code point of a code-page-437 byte from 128 to 255.
char32_t Cp437ToUnicode(unsigned char byte);

/// Bytes below 128 unchanged (control characters and escape sequences
/// included); bytes from 128 as their characters in UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);
/// The same, appended to *out.
void AppendCp437AsUtf8(std::string_view bytes, std::string* out);
/// A byte from 128's UTF-8: its length (2 or 3), then its bytes.
const char* Cp437HighAsUtf8(unsigned char byte);

/// The character at text[*at] (which must be inside the text), and *at
/// moved past it. False for a byte that starts no whole character in its
/// shortest form (a stray continuation, a sequence cut short, an overlong
/// form, a surrogate); *at is then moved past that one byte only, so what
/// follows it is read afresh.
bool NextUtf8(std::string_view text, size_t* at, char32_t* code);

/// UTF-8 text in code page 437: ASCII unchanged, a character the code page
/// has as its byte, any other as '?', and '?' for each byte of a broken
/// sequence ("\xC3A" is "?A").
std::string Utf8ToCp437(std::string_view text);

/// The code-page-437 byte of a Unicode character (ASCII as itself), or -1
/// when the code page has none.
int UnicodeToCp437(char32_t code);

/// True for the letters of code page 437: 128 to 154 and 160 to 165.
constexpr bool IsCp437Letter(unsigned char byte) {
  return (byte >= 128 && byte <= 154) || (byte >= 160 && byte <= 165);
}

/// A UTF-8 caller's keys as code-page-437 bytes, sequences split across
/// reads included.
class Utf8Keys {
 public:
  /// ASCII as it is; the byte of a whole character the code page has; -1
  /// while a sequence goes on, and for a character the code page lacks or
  /// a broken sequence (its bytes are dropped).
  int Feed(unsigned char byte);

 private:
  char32_t code_ = 0;
  int left_ = 0;  // continuation bytes still awaited
};

}  // namespace zarvo
