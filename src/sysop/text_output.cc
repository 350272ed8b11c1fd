// SPDX-License-Identifier: MIT
#include "sysop/text_output.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "codec/cp437.h"
#include "answers/byte_scan.h"

namespace zarvo::sysop {

using answers::SkipPlain;

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

std::string ForScreen(std::string_view cp437, bool utf8) {
  return utf8 ? Cp437ToUtf8(cp437) : std::string(cp437);
}

namespace {

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

void Hex(unsigned char c, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kHex[c >> 4];
  *out += kHex[c & 15];
}

}  // namespace

void AppendEscaped(std::string_view cp437, bool utf8, std::string* out) {
  const char* data = cp437.data();
  const size_t size = cp437.size();
  size_t plain = 0;  // bytes not yet appended, all of them as they are
  for (size_t i = 0; i < size; ++i) {
    i = SkipPlain(data, i, size, {utf8, '\x7f', 0});
    if (i == size) break;
    const auto c = static_cast<unsigned char>(data[i]);
    if (IsControl(c)) {
      out->append(data + plain, i - plain);
      Hex(c, out);
      plain = i + 1;
    } else if (c >= 128 && utf8) {
      out->append(data + plain, i - plain);
      AppendCp437AsUtf8(cp437.substr(i, 1), out);
      plain = i + 1;
    }
  }
  out->append(data + plain, size - plain);
}

void AppendEscaped(std::string_view cp437, bool utf8, answers::OutBuffer* out) {
  static const char kHex[] = "0123456789ABCDEF";
  const char* data = cp437.data();
  const size_t size = cp437.size();
  char* p = out->Room(size * 4);  // \xNN, or three bytes of UTF-8, at most
  size_t plain = 0;  // bytes not yet copied, all of them as they are
  for (size_t i = 0; i < size; ++i) {
    i = SkipPlain(data, i, size, {utf8, '\x7f', 0});
    if (i == size) break;
    const auto c = static_cast<unsigned char>(data[i]);
    if (IsControl(c)) {
      std::memcpy(p, data + plain, i - plain);
      p += i - plain;
      *p++ = '\\';
      *p++ = 'x';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 15];
      plain = i + 1;
    } else if (c >= 128 && utf8) {
      std::memcpy(p, data + plain, i - plain);
      p += i - plain;
      const char* bytes = Cp437HighAsUtf8(c);
      std::memcpy(p, bytes + 1, 3);
      p += bytes[0];
      plain = i + 1;
    }
  }
  std::memcpy(p, data + plain, size - plain);
  out->Commit(p + (size - plain));
}

std::string Escaped(std::string_view cp437, bool utf8) {
  std::string out;
  AppendEscaped(cp437, utf8, &out);
  return out;
}

bool HidesSomething(std::string_view cp437) {
  if (!cp437.empty() && (cp437.front() == ' ' || cp437.back() == ' ')) return true;
  for (const char ch : cp437)
    if (IsControl(static_cast<unsigned char>(ch))) return true;
  return false;
}

std::string ShownName(std::string_view cp437, bool utf8) {
  if (cp437.empty() || HidesSomething(cp437)) return Quoted(cp437);
  return Escaped(cp437, utf8);
}

void AppendShownName(std::string_view cp437, bool utf8, answers::OutBuffer* out) {
  if (cp437.empty() || HidesSomething(cp437)) *out += Quoted(cp437);
  else AppendEscaped(cp437, utf8, out);
}

std::string Quoted(std::string_view cp437) {
  std::string out = "\"";
  for (char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c)) {
      Hex(c, &out);
    } else if (c >= 128) {
      out += Cp437ToUtf8(std::string_view(&ch, 1));
    } else {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
  }
  return out + "\"";
}

}  // namespace zarvo::sysop
