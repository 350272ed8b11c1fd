// SPDX-License-Identifier: MIT
// Splits an answer file into callers' blocks at their headers, one block in
// memory at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "answers/line_source.h"
#include "answers/origin_line.h"

namespace zarvo::answers {

/// The door's header, taken apart once: its first line, its second, and
/// whether its third is name, space, date, space, time.
struct HeaderShape {
  std::string first, rule;
  bool plain = false;
  HeaderShape();
};
const HeaderShape& CallerHeaderShape();

struct AnswerLine {
  uint64_t number = 0;    // line number in the file
  std::string_view text;  // without its line end: a view into the reader
};

/// One block of a run that a dropped line cut into several.
struct RunPart {
  std::string date, time;  // its header's
  uint64_t headerLine = 0;
};

struct AnswerBlock {
  std::string file;
  bool hasHeader = true;  // false: lines before the file's first header
  uint64_t headerLine = 0;  // the first header line
  std::string userName, date, time;
  /// After the header; valid until the reader's next block.
  std::vector<AnswerLine> lines;
  /// "N. " when the run ended right after a question's number: completed by
  /// the next caller's header, or left without a line end at the file's end.
  std::string orphanPrefix;
  /// A block too long to hold keeps its first lines and its last ones:
  /// `gapLines` lines from file line `gapFirstLine` are left out before
  /// lines[gapAt] (npos: none).
  size_t gapAt = std::string::npos;
  uint64_t gapLines = 0, gapFirstLine = 0;
  /// Lines of the block (its header's included) that the door's layout
  /// cannot hold, in words with their line: a NUL byte, a cut line.
  std::vector<std::string> findings;
  /// In a network answer file: the board the block came from, told by the
  /// origin line that ends it (not one of `lines`).
  bool hasOrigin = false;
  BlockOrigin origin;
  /// The header this block continues, from its continuation line (which
  /// is not among `lines`); empty for a block that continues none.
  std::string continuedDate, continuedTime;
  /// The block ends with the line the door writes when the sysop stops a
  /// run (not among `lines`).
  bool stoppedBySysop = false;
  /// A run read from several blocks: each block's header, in order (its
  /// lines are those of every part that count). Empty for one block.
  std::vector<RunPart> parts;
  /// "yyyy-mm-dd hh:mm:ss" for ordering; empty without a header.
  std::string SortKey() const;
};

class AnswerReader {
 public:
  explicit AnswerReader(const std::string& path);
  bool Open(std::string* error);
  /// Before Open: the file is read from `offset`, where a header begins,
  /// the line after `linesBefore`.
  void StartAt(uint64_t offset, uint64_t linesBefore) { source_.StartAt(offset, linesBefore); }
  enum Result { kBlock, kEnd, kError };
  /// The next block, in file order; its lines view the reader's buffer and
  /// stay valid until the next call.
  Result Next(AnswerBlock* block, std::string* error);

 private:
  Result ReadBlock(AnswerBlock* block, std::string* error);
  /// A line held in the source's buffer: the block's lines, or a header
  /// found after them.
  struct Span {
    uint64_t number, offset;
    size_t size;
    bool nul = false, cut = false;  // as the source found the line
  };
  /// Adds the span's finding, if any, to the block.
  void Note(const Span& s, AnswerBlock* block) const {
    if (s.nul || s.cut) NoteOdd(s, block);
  }
  void NoteOdd(const Span& s, AnswerBlock* block) const;
  /// Reads one more line into spans_: 1, 0 at the end, -1 with *error set.
  int Read(std::string* error);
  /// True when spans_[at], [at + 1] and [at + 2] are a caller's header.
  bool HeaderAt(size_t at) const;
  std::string_view Text(const Span& s) const { return source_.View(s.offset, s.size); }
  /// Keeps a long block's memory bounded: its first lines are copied out
  /// of the source's buffer once, and of the lines after them only the
  /// last are kept.
  void Bound(AnswerBlock* block) {
    // Most blocks are short: one test.
    if (spans_.size() > kTailLines || spanBytes_ > kTailBytes || !headLines_.empty()) BoundLong(block);
  }
  void BoundLong(AnswerBlock* block);
  static constexpr size_t kHeadLines = 1 << 16, kHeadBytes = 16 << 20;
  static constexpr size_t kTailLines = 1 << 12, kTailBytes = 16 << 20;
  std::string head_;              // the first lines' bytes
  std::vector<Span> headLines_;   // their spans, with offsets into head_
  uint64_t gap_ = 0, gapFirst_ = 0;
  size_t spanBytes_ = 0;          // bytes of the lines in spans_
  LineSource source_;
  std::vector<Span> spans_;
  size_t ahead_ = 0;  // 3: the spans are a header found after the last block
  bool end_ = false;
  std::string first_, rule_;  // the header's first two lines
  bool plain_ = false;        // its third line is name, space, date, space, time
};

/// The header's third line split into name, date and time; false when it is
/// not one the door writes.
bool ParseHeaderLine(std::string_view line, std::string* userName, std::string* date,
                     std::string* time);

/// The date and time a continuation line names; false for any other line.
bool ParseContinuationLine(std::string_view line, std::string* date, std::string* time);

/// Takes a block's continuation line and the sysop's stop line out of its
/// lines into the fields that tell them.
void MarkContinuation(AnswerBlock* block);

/// "N. " when `line` is a number prefix completed by a header's first line
/// (digits, a full stop, two spaces), else "".
std::string CompletedPrefix(std::string_view line);

}  // namespace zarvo::answers
