// SPDX-License-Identifier: MIT
// The origin line that follows each block of a network answer file, the
// file a hub collects its boards' blocks into: which board the block came
// from, and the id of the message that carried it.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::answers {

struct BlockOrigin {
  std::string board;    // the board's name, code page 437
  std::string address;  // its FidoNet address, zone:net/node[.point]
  std::string serial;   // eight hex digits: its message's MSGID serial
};

/// " * Origin: BOARD (ADDRESS) ~SERIAL", without a line end. No caller can
/// type a "~", so no answer that ends a block is taken for an origin line.
std::string OriginLineText(const BlockOrigin& origin);

/// The origin line read; false when the line is none.
bool ParseOriginLine(std::string_view line, BlockOrigin* origin);

/// True when the text is a FidoNet address zone:net/node[.point].
bool IsFidoAddressText(std::string_view text);

}  // namespace zarvo::answers
