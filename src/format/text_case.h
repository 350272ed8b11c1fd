// SPDX-License-Identifier: MIT
// Letters a to z as capitals, every other byte as it is: the one case rule
// of the command tail, the valid-response lists, the sysop's tallies and
// every name compared in any case (settings, drop files, file names).
// Locale-free on purpose: code page 437 letters above 127 keep their case.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// Puts the letters of *text in capitals, in place.
inline void UpperCaseInPlace(std::string* text) {
  for (char& c : *text) c = UpperAscii(c);
}

/// The text with its letters a to z in capitals.
inline std::string UpperCase(std::string text) {
  UpperCaseInPlace(&text);
  return text;
}

/// True when `a` and `b` are the same but for the case of letters a to z.
constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

/// True when `text` begins with `prefix`, letters a to z in any case.
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

/// True when `text` ends with `suffix`, letters a to z in any case.
constexpr bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         EqualNoCase(text.substr(text.size() - suffix.size()), suffix);
}

/// Letters a to z and the small letters of code page 437 that it pairs
/// with a capital (ç ü é ä å æ ö ñ) as capitals; every other byte, the
/// small letters without a capital in the code page included, as it is.
constexpr char UpperCp437(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x87: return '\x80';  // ç Ç
    case 0x81: return '\x9A';  // ü Ü
    case 0x82: return '\x90';  // é É
    case 0x84: return '\x8E';  // ä Ä
    case 0x86: return '\x8F';  // å Å
    case 0x91: return '\x92';  // æ Æ
    case 0x94: return '\x99';  // ö Ö
    case 0xA4: return '\xA5';  // ñ Ñ
    default: return UpperAscii(c);
  }
}

}  // namespace zarvo
