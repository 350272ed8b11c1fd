// SPDX-License-Identifier: MIT
// One of the door's text files read line by line, by the door's line rules
// (LF or CR LF ends a line, a last line without LF is a line), refusing what
// is no text file: a NUL byte or an endless line. The blocks are read by
// the door's own line reader; lines are handed out as views into them, so a
// file is read at close to the speed of reading its bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "posix/files.h"

namespace zarvo::answers {

/// Longest line the sysop program reads; no file the door writes comes near.
inline constexpr size_t kLongestLine = 64 * 1024;
/// Longest line kept whole from a file the door writes: a caller's name is
/// the drop file's line, as long as that is.
inline constexpr size_t kLongestDoorLine = 1024 * 1024;
/// How much of a device (not a plain file, not a pipe) is read at most: no
/// file of the door's comes from one, and /dev/zero has no end.
inline constexpr uint64_t kLongestDevice = 64ull << 20;
/// How much of a cut line's rest is skipped from a pipe at most: a pipe
/// that never ends its line would otherwise be read for ever.
inline constexpr uint64_t kLongestPipeSkip = 64ull << 20;

class LineSource {
 public:
  static constexpr size_t kBlock = 256 * 1024;
  /// `what` names the file in messages ("question script", ...); `block` is
  /// how much one read asks for.
  LineSource(std::string path, std::string what, size_t block = kBlock);
  /// Hands out a line with a NUL byte as it is, and a longer line than
  /// `longest` as its first `longest` bytes, the rest skipped unread into
  /// memory; lastLineHasNul and lastLineCut tell. For the files the door
  /// writes, where one odd line must not hide the others.
  void Tolerate(size_t longest = kLongestDoorLine) {
    tolerant_ = true;
    longest_ = longest;
  }
  ~LineSource();
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;
  /// False with *error set when the file cannot be opened.
  bool Open(std::string* error);
  /// Before Open: reading begins at file offset `offset`, the start of the
  /// line after `linesBefore` lines.
  void StartAt(uint64_t offset, uint64_t linesBefore) {
    base_ = offset;
    number_ = linesBefore;
  }
  enum Result { kLine, kEnd, kError };
  /// The next line without its line end, as a view that stays valid until
  /// the next call (or longer, see Keep); kError with *error set for a read
  /// failure, a NUL byte or a line longer than kLongestLine.
  Result Next(std::string_view* line, std::string* error) {
    // A line whose LF is already found, as most are, without a call.
    if (nextEnd_ < ends_.size()) {
      const size_t lf = static_cast<size_t>(ends_[nextEnd_] - base_);
      size_t length = lf - start_;
      if (length > 0 && data_[lf - 1] == '\r') --length;
      if (length <= longest_ && !(nul_ < start_ + length)) {
        ++nextEnd_;
        ++number_;
        lastNul_ = lastCut_ = false;
        lineOffset_ = base_ + start_;
        *line = std::string_view(data_ + start_, length);
        start_ = lf + 1;
        return kLine;
      }
    }
    return NextSlowly(line, error);
  }
  /// The same, copied into *line.
  Result Next(std::string* line, std::string* error);
  /// The number of the line Next returned last (from 1).
  uint64_t lineNumber() const { return number_; }
  /// Where in the file the line Next returned last begins (counting only
  /// the bytes kept: the skipped rest of a cut line has no offset).
  uint64_t lineOffset() const { return lineOffset_; }
  /// Where in the file the next line begins.
  uint64_t position() const { return base_ + start_; }
  /// Keeps the bytes from file offset `offset` (at most position()) in
  /// memory through the reads to come, until Keep is given a later offset.
  void Keep(uint64_t offset) { keep_ = offset; }
  /// `size` bytes from file offset `offset`, which Keep holds or which
  /// belong to the line Next returned last.
  std::string_view View(uint64_t offset, size_t size) const {
    return std::string_view(data_ + (offset - base_), size);
  }
  /// True when the line Next returned last holds a NUL byte (Tolerate; of a
  /// cut line, in the part handed out).
  bool lastLineHasNul() const { return lastNul_; }
  /// True when the line Next returned last was cut (Tolerate).
  bool lastLineCut() const { return lastCut_; }
  /// True once Next has returned a last line that had no LF.
  bool lastLineUnterminated() const { return unterminated_; }
  const std::string& path() const { return path_; }

 private:
  /// Next for a line that needs a read, is refused or ends the file.
  Result NextSlowly(std::string_view* line, std::string* error);
  /// Reads the next block behind what is kept; false with *error set.
  bool Fill(std::string* error);
  Result Refuse(const std::string& why, std::string* error) const;
  std::string path_;
  std::string what_;
  size_t block_;
  std::unique_ptr<FdLineFile> file_;
  // The reader's bytes not yet passed (its Ahead()), from file offset base_.
  const char* data_ = "";
  size_t size_ = 0;
  size_t start_ = 0;  // where the next line begins in them
  size_t nul_;        // the first NUL byte read and not yet reached, or npos
  std::vector<uint64_t> ends_;  // file offsets of the LFs read, each block's found at once
  size_t nextEnd_ = 0;          // the first of them not yet reached
  uint64_t base_ = 0;  // file offset of the buffer's first byte
  uint64_t keep_ = UINT64_MAX;  // nothing kept
  uint64_t number_ = 0;
  uint64_t lineOffset_ = 0;
  bool eof_ = false;
  bool unterminated_ = false;
  bool tolerant_ = false;
  size_t longest_ = kLongestLine;
  bool skipping_ = false;  // the rest of a cut line is being skipped
  uint64_t skipped_ = 0;   // bytes of it skipped so far
  bool device_ = false;    // a character or block device
  bool pipe_ = false;      // a FIFO or a socket
  bool lastNul_ = false, lastCut_ = false;
};

}  // namespace zarvo::answers
