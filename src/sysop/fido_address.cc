// SPDX-License-Identifier: MIT
#include "sysop/fido_address.h"

namespace zarvo::sysop {

// Turns an address into text and back: the parser fills one slot per number and takes the marks
// strictly in order, so what Text writes for a nonzero zone parses to an equal address.
std::string FidoAddress::Text() const {
  std::string t = std::to_string(zone) + ":" + std::to_string(net) + "/" + std::to_string(node);
  if (point) {
    t += '.';
    t += std::to_string(point);
  }
  return t;
}

bool ParseFidoAddress(const std::string& text, FidoAddress* out) {
  uint32_t parts[4] = {0, 0, 0, 0};
  const char marks[] = {':', '/', '.'};
  size_t part = 0, digits = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      parts[part] = parts[part] * 10 + static_cast<uint32_t>(c - '0');
      if (++digits > 5 || parts[part] > 65535) return false;
    } else if (part < 3 && c == marks[part] && digits > 0) {
      ++part;
      digits = 0;
    } else {
      return false;
    }
  }
  // "2:280/" ends without a digit and "2:280" stops in slot 1, so both fail; a missing point stays
  // 0.
  if (digits == 0 || part < 2 || parts[0] == 0) return false;
  *out = {static_cast<uint16_t>(parts[0]), static_cast<uint16_t>(parts[1]),
          static_cast<uint16_t>(parts[2]), static_cast<uint16_t>(parts[3])};
  return true;
}

}  // namespace zarvo::sysop
