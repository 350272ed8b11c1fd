// SPDX-License-Identifier: MIT
// Keys as the answer editor reads them, from the remote line and the
// local keyboard alike: the code 127 is the backspace 8, and the escape
// sequences of cursor and function keys (ESC [ ..., ESC O ..., parameters
// included) give no character at all.
#pragma once

#include <cstddef>

namespace zarvo {

class KeyFilter {
 public:
  /// The longest sequence dropped, ESC included. A sequence that reaches it
  /// without its final byte ends there: its bytes are dropped and the next
  /// byte is a key again.
  static constexpr size_t kMaxSequence = 32;

  /// The caller's character for this byte, or -1 when the byte is an ESC or
  /// part of a sequence after one (also across reads). Never 27 or 127.
  int Feed(unsigned char byte);

  /// True while bytes of an escape sequence are awaited.
  bool InSequence() const { return state_ != State::kKey; }

  /// Forgets a sequence in progress, so the next byte is a key.
  void Reset() { state_ = State::kKey; }

 private:
  int Key(unsigned char byte);
  // kEsc: after ESC; kCsi: after ESC [; kSs3: after ESC O (parameters, as
  // modified function keys send, then a final byte); kLast: the next byte
  // ends it (the Linux console's function keys ESC [ [ x).
  enum class State { kKey, kEsc, kCsi, kSs3, kLast };
  State state_ = State::kKey;
  size_t length_ = 0;
};

}  // namespace zarvo
