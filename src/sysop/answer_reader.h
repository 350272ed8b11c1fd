// Splits an answer file into callers' blocks at their headers, one block in
// memory at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sysop/line_source.h"

namespace zarvo::sysop {

struct AnswerLine {
  uint64_t number = 0;  // line number in the file
  std::string text;     // without its line end
};

struct AnswerBlock {
  std::string file;
  bool hasHeader = true;  // false: lines before the file's first header
  uint64_t headerLine = 0;  // the first header line
  std::string userName, date, time;
  std::vector<AnswerLine> lines;  // after the header
  /// "N. " when the run ended right after a question's number: completed by
  /// the next caller's header, or left without a line end at the file's end.
  std::string orphanPrefix;
  /// "yyyy-mm-dd hh:mm:ss" for ordering; empty without a header.
  std::string SortKey() const;
};

class AnswerReader {
 public:
  explicit AnswerReader(const std::string& path);
  bool Open(std::string* error);
  enum Result { kBlock, kEnd, kError };
  /// The next block, in file order.
  Result Next(AnswerBlock* block, std::string* error);

 private:
  bool Fill(std::string* error);
  bool HeaderAhead() const;
  AnswerLine& Ahead(size_t i) { return ring_[(head_ + i) % 3]; }
  const AnswerLine& Ahead(size_t i) const { return ring_[(head_ + i) % 3]; }
  /// Drops the first line ahead, keeping its buffer for a later line.
  void DropAhead();
  /// Moves the first line ahead to the block.
  void TakeAhead(AnswerBlock* block);
  LineSource source_;
  AnswerLine ring_[3];  // the lines read ahead: at most a header's three
  size_t head_ = 0, ahead_ = 0;
  std::vector<std::string> spare_;  // buffers of lines already handed out
  bool end_ = false;
};

/// The header's third line split into name, date and time; false when it is
/// not one the door writes.
bool ParseHeaderLine(const std::string& line, std::string* userName, std::string* date,
                     std::string* time);

/// "N. " when `line` is a number prefix completed by a header's first line
/// (digits, a full stop, two spaces), else "".
std::string CompletedPrefix(const std::string& line);

}  // namespace zarvo::sysop
