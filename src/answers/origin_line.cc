// SPDX-License-Identifier: MIT
#include "answers/origin_line.h"

namespace zarvo::answers {

namespace {

// Builds the line that tells which board a block came from, and reads it back into the same three
// parts. Reading checks the tail of fixed length first, then splits the rest at its last opening
// bracket; the caller's struct is filled only when every part has passed.
constexpr std::string_view kOrigin = " * Origin: ";

bool IsHex(std::string_view t) {
  if (t.size() != 8) return false;
  for (const char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

std::string OriginLineText(const BlockOrigin& o) {
  return std::string(kOrigin) + o.board + " (" + o.address + ") ~" + o.serial;
}

bool IsFidoAddressText(std::string_view t) {
  const char marks[] = {':', '/', '.'};
  size_t part = 0, digits = 0;
  for (const char c : t) {
    if (c >= '0' && c <= '9') {
      if (++digits > 5) return false;
    } else if (part < 3 && c == marks[part] && digits > 0) {
      ++part;
      digits = 0;
    } else {
      return false;
    }
  }
  // Two marks must be passed and the last number must have a digit: 2:240/15 and 2:240/15.3 pass,
  // 2:240 and 2:240/ do not.
  return digits > 0 && part >= 2;
}

bool ParseOriginLine(std::string_view line, BlockOrigin* o) {
  // " * Origin: " NAME " (" ADDRESS ") ~" SERIAL: read from the end, since
  // the name may hold anything.
  if (!line.starts_with(kOrigin) || line.size() < kOrigin.size() + 15) return false;
  const std::string_view serial = line.substr(line.size() - 8);
  if (line[line.size() - 9] != '~' || line[line.size() - 10] != ' ' ||
      line[line.size() - 11] != ')' || !IsHex(serial))
    return false;
  const std::string_view rest = line.substr(kOrigin.size(), line.size() - 11 - kOrigin.size());
  // The last match, since the name may hold one too: in "Attic (East) (2:240/15" the second begins
  // the address.
  const size_t open = rest.rfind(" (");
  if (open == std::string_view::npos || !IsFidoAddressText(rest.substr(open + 2))) return false;
  o->board.assign(rest.substr(0, open));
  o->address.assign(rest.substr(open + 2));
  o->serial.assign(serial);
  return true;
}

}  // namespace zarvo::answers
