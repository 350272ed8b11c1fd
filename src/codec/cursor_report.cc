// SPDX-License-Identifier: MIT
#include "codec/cursor_report.h"

namespace zarvo {

void CursorReportScanner::Feed(unsigned char byte) {
  const bool digit = byte >= '0' && byte <= '9';
  switch (state_) {
    case State::kNone:
      break;
    case State::kEsc:
      if (byte == '[') {
        state_ = State::kRow;
        row_ = column_ = digits_ = 0;
        return;
      }
      break;
    case State::kRow:
      if (digit && digits_ < 4) {
        row_ = row_ * 10 + (byte - '0');
        ++digits_;
        return;
      }
      if (byte == ';' && digits_ > 0) {
        state_ = State::kColumn;
        digits_ = 0;
        return;
      }
      break;
    case State::kColumn:
      if (digit && digits_ < 4) {
        column_ = column_ * 10 + (byte - '0');
        ++digits_;
        return;
      }
      if (byte == 'R' && digits_ > 0) {
        told_ = true;
        toldRow_ = row_;
        toldColumn_ = column_;
        state_ = State::kNone;
        return;
      }
      break;
  }
  // Anything else is no report; an ESC may begin the next.
  state_ = byte == 0x1b ? State::kEsc : State::kNone;
}

bool CursorReportScanner::Take(int* row, int* column) {
  if (!told_) return false;
  told_ = false;
  *row = toldRow_;
  *column = toldColumn_;
  return true;
}

}  // namespace zarvo
