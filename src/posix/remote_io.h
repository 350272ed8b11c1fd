// SPDX-License-Identifier: MIT
// Writing to a descriptor that may block, and the caller's input as the
// door reads it: a byte at a time out of what one read brought.
#pragma once

#include <string>
#include <string_view>

#include "core/platform.h"

namespace zarvo {

class AppendFiles;

/// Writes all bytes, waiting in poll() while the descriptor takes none
/// (after letting go of `appends`, when given). Returns early, ok, when a
/// termination signal is pending: the door ends at its next event poll.
Status WriteFd(int fd, std::string_view bytes, std::string_view what,
               AppendFiles* appends = nullptr);

/// Bytes read from the remote line but not yet returned.
class InputBuffer {
 public:
  bool empty() const { return pos_ >= bytes_.size(); }
  unsigned char Take() { return static_cast<unsigned char>(bytes_[pos_++]); }
  void Assign(const char* data, size_t n) {
    bytes_.assign(data, n);
    pos_ = 0;
  }
  void Clear() {
    bytes_.clear();
    pos_ = 0;
  }

 private:
  std::string bytes_;
  size_t pos_ = 0;
};

}  // namespace zarvo
