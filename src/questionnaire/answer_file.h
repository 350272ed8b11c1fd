// SPDX-License-Identifier: MIT
// ZARVO.ANS, the answer file: a header per caller, then numbered answers,
// essay lines and notes. Only ever appended to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "format/answer_layout.h"

namespace zarvo {

/// The open answer file. A question's number prefix is held back and goes
/// out in the same write as the entry's first line, so lines of doors on
/// other nodes sharing the file never land inside it.
class AnswerFile {
 public:
  // The frame closes the file itself and looks at the result; this close is
  // for runs that are ending anyway.
  ~AnswerFile() { (void)Close(); }
  /// `limit`: the most bytes this run may add; an append that would pass it
  /// is not made and fails with LimitReached() set.
  void Open(std::unique_ptr<AppendFile> file, int64_t limit = INT64_MAX) {
    file_ = std::move(file);
    room_ = limit;
  }
  bool LimitReached() const { return limitReached_; }
  bool isOpen() const { return file_ != nullptr; }
  void HoldPrefix(std::string prefix) { prefix_ += prefix; }
  /// Forgets a held number: the entry it began holds nothing.
  void DropPrefix() { prefix_.clear(); }
  /// Appends the bytes as they are, in one write.
  Status Append(std::string_view bytes);
  /// Appends any held prefix, the text and CR LF as one write.
  Status AppendLine(std::string_view text);
  /// True while a written line is not yet durable (AppendFile::Settle).
  bool Unsettled() const { return file_ && file_->Unsettled(); }
  Status Settle();
  /// Writes a held prefix with its line end (a run that ended inside an
  /// entry, unless by a failure of this file), closes.
  /// Returns the failure of that write, if any.
  Status Close();

 private:
  /// One write of the bytes, within the limit.
  Status Write(std::string_view bytes);
  std::unique_ptr<AppendFile> file_;
  std::string prefix_;
  int64_t room_ = INT64_MAX;  // bytes this run may still add
  bool limitReached_ = false;
  bool failed_ = false;  // a line could not be kept: nothing more is written
};

}  // namespace zarvo
