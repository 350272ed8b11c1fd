// Text files in the current directory, through plain descriptors: lines are
// read in large blocks, and every append is one write() on a descriptor
// opened with O_APPEND under an exclusive lock, whole or not at all, so
// doors on other nodes never tear a line.
#pragma once

#include <memory>
#include <string>

#include "core/platform.h"

namespace zarvo {

/// The name to open: the exact name when it exists, else an entry of the
/// current directory that matches it ignoring case, else the name itself.
std::string ResolveFileName(const std::string& name);

/// Reads lines from a descriptor it owns.
class FdLineFile : public LineFile {
 public:
  explicit FdLineFile(int fd) : fd_(fd) {}
  ~FdLineFile() override;
  Status ReadLine(std::string* line, bool* end, size_t keep, bool* longer) override;
  /// Holds at most `most` + 1 bytes of a line at a time.
  Status ReadPiece(std::string* piece, bool* end, size_t most, bool* more) override;
  /// Searches each block for `tail` instead of taking it line by line.
  Status FindLine(size_t column, std::string_view tail, const std::function<void()>& between,
                  std::string* line, bool* end) override;

 private:
  Status Fill();
  int fd_;
  std::string buffer_;
  size_t start_ = 0;
  bool end_ = false;
};

class FdAppendFile : public AppendFile {
 public:
  explicit FdAppendFile(int fd) : fd_(fd) {}
  ~FdAppendFile() override;
  Status Append(std::string_view bytes) override;

 private:
  int fd_;
};

Status OpenLineFile(const std::string& name, std::unique_ptr<LineFile>* file);
Status OpenAppendFile(const std::string& name, std::unique_ptr<AppendFile>* file);

/// Writes all bytes, retrying after interruptions; false with errno set.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace zarvo
