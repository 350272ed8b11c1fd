// SPDX-License-Identifier: MIT
// The terminal's answer to a cursor position request (ESC [ 6 n): ESC [
// row ; column R, watched for in the caller's bytes; and the request the
// door sends to learn the screen's size from where the cursor stops.
#pragma once

#include <string_view>

namespace zarvo {

/// Saves the cursor (both spellings), moves it as far down and right as
/// the screen lets it, asks where it is, and puts it back.
inline constexpr std::string_view kScreenSizeProbe =
    "\x1b" "7\x1b[s\x1b[255B\x1b[255C\x1b[6n\x1b[u\x1b" "8";
/// Asks where the cursor is.
inline constexpr std::string_view kCursorPositionRequest = "\x1b[6n";

class CursorReportScanner {
 public:
  /// Watches one byte of the caller's input (the key filter still drops
  /// the sequence).
  void Feed(unsigned char byte);
  /// True once after a whole report: its row and column (each 0 to 9999).
  bool Take(int* row, int* column);
  /// True while a report is untaken.
  bool told() const { return told_; }

 private:
  enum class State { kNone, kEsc, kRow, kColumn };
  State state_ = State::kNone;
  int row_ = 0, column_ = 0, digits_ = 0;
  bool told_ = false;
  int toldRow_ = 0, toldColumn_ = 0;
};

}  // namespace zarvo
