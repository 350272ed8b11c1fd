// SPDX-License-Identifier: MIT
// A FidoNet address, as netmail, echomail and the outbound's file names
// use it.
#pragma once

#include <cstdint>
#include <string>

namespace zarvo::sysop {

/// A FidoNet address zone:net/node, with an optional .point.
struct FidoAddress {
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  std::string Text() const;
  bool operator==(const FidoAddress&) const = default;
};
/// False when the text is no such address.
bool ParseFidoAddress(const std::string& text, FidoAddress* out);

}  // namespace zarvo::sysop
