// One of the door's text files read line by line with the door's own line
// reader, refusing what is no text file: a NUL byte or an endless line.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/platform.h"

namespace zarvo::sysop {

/// Longest line the sysop program reads; no file the door writes comes near.
inline constexpr size_t kLongestLine = 64 * 1024;

class LineSource {
 public:
  /// `what` names the file in messages ("question script", ...).
  LineSource(std::string path, std::string what);
  /// False with *error set when the file cannot be opened.
  bool Open(std::string* error);
  enum Result { kLine, kEnd, kError };
  /// The next line without its line end; kError with *error set for a read
  /// failure, a NUL byte or a line longer than kLongestLine.
  Result Next(std::string* line, std::string* error);
  /// The number of the line Next returned last (from 1).
  uint64_t lineNumber() const { return number_; }
  /// True when the file's last byte is no LF, so its last line has no end.
  bool lastLineUnterminated() const { return unterminated_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string what_;
  std::unique_ptr<LineFile> file_;
  uint64_t number_ = 0;
  bool unterminated_ = false;
};

}  // namespace zarvo::sysop
