// SPDX-License-Identifier: MIT
// The escape sequences in output, followed a byte at a time: what takes no
// column on the caller's screen.
#pragma once

namespace zarvo {

/// ESC and the byte after it, or ESC [ and everything up to its final byte
/// (0x40 to 0x7E).
class EscapeSkipper {
 public:
  /// True when `byte` belongs to an escape sequence, its ESC included.
  constexpr bool InSequence(unsigned char byte) {
    switch (state_) {
      case State::kText:
        if (byte != 27) return false;
        state_ = State::kAfterEscape;
        return true;
      case State::kAfterEscape:
        state_ = byte == '[' ? State::kControl : State::kText;
        return true;
      case State::kControl:
        if (byte >= 0x40 && byte <= 0x7E) state_ = State::kText;
        return true;
    }
    return false;
  }

 private:
  enum class State { kText, kAfterEscape, kControl } state_ = State::kText;
};

}  // namespace zarvo
