// SPDX-License-Identifier: MIT
#include "answers/answer_reader.h"

#include <algorithm>

#include "format/answer_layout.h"
#include "answers/dates.h"

namespace zarvo::answers {

namespace {

constexpr size_t kStampWidth = 20;  // " mm-dd-yyyy hh:mm:ss"

/// "N. " when the whole line is a number prefix, else "".
std::string Prefix(std::string_view line) {
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits == 0 || line.substr(digits) != kNumberMark) return "";
  return std::string(line);
}

}  // namespace

HeaderShape::HeaderShape() {
  const std::string header = CallerHeader("N", "D", "T");
  const size_t end1 = header.find("\r\n");
  const size_t end2 = header.find("\r\n", end1 + 2);
  first = header.substr(0, end1);
  rule = header.substr(end1 + 2, end2 - end1 - 2);
  plain = header.substr(end2 + 2) == "N D T\r\n";
}

const HeaderShape& CallerHeaderShape() {
  static const HeaderShape shape;
  return shape;
}

namespace {

const std::string& FirstHeaderLine() { return CallerHeaderShape().first; }

}  // namespace

std::string AnswerBlock::SortKey() const {
  if (!hasHeader) return "";
  return SortableDate(date).value_or("") + " " + time;
}

namespace {
/// Where the date of a header's third line begins, or npos.
size_t StampAt(std::string_view line) {
  if (line.size() < kStampWidth) return std::string_view::npos;
  const size_t at = line.size() - kStampWidth;
  if (line[at] != ' ' || line[at + 11] != ' ' || !IsDoorDate(line.substr(at + 1, 10)) ||
      !IsClockTime(line.substr(at + 12, 8)))
    return std::string_view::npos;
  return at;
}
}  // namespace

namespace {
/// Name, date and time of a header's third line whose date is at `at`.
void SplitHeaderLine(std::string_view line, size_t at, std::string* userName, std::string* date,
                     std::string* time) {
  userName->assign(line.substr(0, at));
  date->assign(line.substr(at + 1, 10));
  time->assign(line.substr(at + 12, 8));
}
}  // namespace

bool ParseHeaderLine(std::string_view line, std::string* userName, std::string* date,
                     std::string* time) {
  const size_t at = StampAt(line);
  if (at == std::string_view::npos) return false;
  SplitHeaderLine(line, at, userName, date, time);
  return true;
}

std::string CompletedPrefix(std::string_view line) {
  const std::string& first = FirstHeaderLine();
  if (line.size() <= first.size() || line.substr(line.size() - first.size()) != first) return "";
  return Prefix(line.substr(0, line.size() - first.size()));
}

AnswerReader::AnswerReader(const std::string& path)
    : source_(path, "answer file"), first_(CallerHeaderShape().first), rule_(CallerHeaderShape().rule),
      plain_(CallerHeaderShape().plain) {
  source_.Tolerate();
}

void AnswerReader::NoteOdd(const Span& s, AnswerBlock* block) const {
  if (s.nul) block->findings.push_back("line " + std::to_string(s.number) + " holds a NUL byte");
  if (s.cut)
    block->findings.push_back("line " + std::to_string(s.number) + " is longer than " +
                              std::to_string(kLongestDoorLine) + " bytes: only its start is read");
}

bool AnswerReader::Open(std::string* error) { return source_.Open(error); }

int AnswerReader::Read(std::string* error) {
  // Every line still held stays in the source's buffer.
  source_.Keep(spans_.empty() ? source_.position() : spans_.front().offset);
  std::string_view line;
  switch (source_.Next(&line, error)) {
    case LineSource::kError:
      return -1;
    case LineSource::kEnd:
      return 0;
    case LineSource::kLine:
      spans_.push_back({source_.lineNumber(), source_.lineOffset(), line.size(),
                        source_.lastLineHasNul(), source_.lastLineCut()});
      spanBytes_ += line.size();
      return 1;
  }
  return -1;
}

bool AnswerReader::HeaderAt(size_t at) const {
  // Most lines are told from a header's rule by their length alone.
  if (Text(spans_[at + 1]) != rule_) return false;
  const std::string_view first = Text(spans_[at]);
  if (first != first_ && CompletedPrefix(first).empty()) return false;
  return StampAt(Text(spans_[at + 2])) != std::string_view::npos;
}

void AnswerReader::BoundLong(AnswerBlock* block) {
  // The last two lines stay: a header may begin with them.
  if (spans_.size() < 3) return;
  const size_t movable = spans_.size() - 2;
  if (headLines_.empty() && gap_ == 0) {
    if (spans_.size() <= kHeadLines && spanBytes_ <= kHeadBytes) return;
    for (size_t i = 0; i < movable; ++i) {
      Span kept = spans_[i];
      kept.offset = head_.size();
      head_ += Text(spans_[i]);
      spanBytes_ -= spans_[i].size;
      headLines_.push_back(kept);
    }
  } else {
    if (spans_.size() <= 2 * kTailLines && spanBytes_ <= kTailBytes) return;
    // Half of the kept lines go at once, so that the erase is paid rarely.
    const size_t drop = std::max<size_t>(movable / 2, 1);
    if (gap_ == 0) gapFirst_ = spans_[0].number;
    for (size_t i = 0; i < drop; ++i) {
      if (block->findings.size() < 100) Note(spans_[i], block);
      spanBytes_ -= spans_[i].size;
    }
    gap_ += drop;
    spans_.erase(spans_.begin(), spans_.begin() + static_cast<long>(drop));
    return;
  }
  spans_.erase(spans_.begin(), spans_.begin() + static_cast<long>(movable));
}

bool ParseContinuationLine(std::string_view line, std::string* date, std::string* time) {
  const size_t n = kContinuedFrom.size();
  if (line.size() != n + 10 + 1 + 8 + 1 || line.substr(0, n) != kContinuedFrom ||
      line[n + 10] != ' ' || line.back() != ')')
    return false;
  const std::string_view d = line.substr(n, 10), t = line.substr(n + 11, 8);
  if (!IsDoorDate(d) || !IsClockTime(t)) return false;
  date->assign(d);
  time->assign(t);
  return true;
}

void MarkContinuation(AnswerBlock* block) {
  block->continuedDate.clear();
  block->continuedTime.clear();
  block->stoppedBySysop = false;
  if (!block->hasHeader) return;
  auto& lines = block->lines;
  if (!lines.empty() && block->gapAt != 0 &&
      ParseContinuationLine(lines.front().text, &block->continuedDate, &block->continuedTime)) {
    lines.erase(lines.begin());
    if (block->gapAt != std::string::npos) --block->gapAt;
  }
  if (!lines.empty() && block->orphanPrefix.empty() && block->gapAt != lines.size() &&
      lines.back().text == kSysopStopLine) {
    block->stoppedBySysop = true;
    lines.pop_back();
  }
}

AnswerReader::Result AnswerReader::Next(AnswerBlock* block, std::string* error) {
  const Result r = ReadBlock(block, error);
  if (r == kBlock) MarkContinuation(block);
  return r;
}

AnswerReader::Result AnswerReader::ReadBlock(AnswerBlock* block, std::string* error) {
  // The last block's lines are done with; only a header found after them
  // stays.
  spans_.erase(spans_.begin(), spans_.end() - static_cast<long>(ahead_));
  spanBytes_ = 0;
  for (const Span& s : spans_) spanBytes_ += s.size;
  head_.clear();
  headLines_.clear();
  gap_ = gapFirst_ = 0;
  block->gapAt = std::string::npos;
  block->gapLines = block->gapFirstLine = 0;
  block->lines.clear();
  block->orphanPrefix.clear();
  block->findings.clear();
  block->hasOrigin = false;
  block->file = source_.path();
  bool open = false;
  auto openWithHeader = [&] {
    open = true;
    block->hasHeader = true;
    block->headerLine = spans_[0].number;
    // HeaderAt has found the stamp at the end of the third line.
    const std::string_view third = Text(spans_[2]);
    SplitHeaderLine(third, third.size() - kStampWidth, &block->userName, &block->date,
                    &block->time);
    for (size_t i = 0; i < 3; ++i) Note(spans_[i], block);
    spans_.clear();
    spanBytes_ = 0;
  };
  // A NUL byte or a cut line before the first header: no file the door
  // wrote, however it was appended to since.
  auto foreign = [&](size_t count) {
    if (open) return false;
    auto refused = [&](const Span& span) {
      if (!span.nul && !span.cut) return false;
      *error = source_.path() + " line " + std::to_string(span.number) +
               (span.nul ? " holds a NUL byte: a binary file, no answer file"
                         : " is longer than " + std::to_string(kLongestDoorLine) +
                               " bytes: this is no answer file");
      return true;
    };
    for (const Span& span : headLines_)
      if (refused(span)) return true;
    for (size_t i = 0; i < count; ++i)
      if (refused(spans_[i])) return true;
    return false;
  };
  auto finish = [&](size_t count) {
    if (!open) {
      // Lines before the first header: a block of their own, without one.
      block->hasHeader = false;
      block->headerLine = spans_[0].number;
      block->userName.clear();
      block->date.clear();
      block->time.clear();
    }
    for (const Span& span : headLines_) {
      block->lines.push_back({span.number, std::string_view(head_).substr(span.offset, span.size)});
      Note(span, block);
    }
    if (gap_ > 0) {
      block->gapAt = block->lines.size();
      block->gapLines = gap_;
      block->gapFirstLine = gapFirst_;
    }
    for (size_t i = 0; i < count; ++i) {
      block->lines.push_back({spans_[i].number, Text(spans_[i])});
      Note(spans_[i], block);
    }
    // A network answer file's block ends with the line naming its board.
    if (open && !block->lines.empty() && ParseOriginLine(block->lines.back().text, &block->origin)) {
      block->hasOrigin = true;
      block->lines.pop_back();
    }
  };
  if (ahead_ == 3) openWithHeader();
  ahead_ = 0;
  if (end_) return open ? kBlock : kEnd;
  for (;;) {
    Bound(block);
    int r = Read(error);
    if (r < 0) return kError;
    // A header is found at its rule, its second line: the line before it
    // and the one after decide.
    size_t rule = spans_.size() - 1;
    if (r > 0 && plain_ && rule >= 1 && spans_[rule].size == rule_.size()) {
      r = Read(error);
      if (r < 0) return kError;
      if (r > 0 && HeaderAt(rule - 1)) {
        const size_t at = rule - 1;
        if (at == 0 && !open) {
          openWithHeader();
          continue;
        }
        if (foreign(at)) return kError;
        block->orphanPrefix = CompletedPrefix(Text(spans_[at]));
        finish(at);
        ahead_ = 3;
        return kBlock;
      }
    }
    if (r == 0) {
      end_ = true;
      if (spans_.empty()) return open ? kBlock : kEnd;
      if (foreign(spans_.size())) return kError;
      finish(spans_.size());
      // A number prefix left without a line end at the very end.
      if (!block->lines.empty() && source_.lastLineUnterminated()) {
        const std::string prefix = Prefix(block->lines.back().text);
        if (!prefix.empty()) {
          block->orphanPrefix = prefix;
          block->lines.pop_back();
        }
      }
      return kBlock;
    }
  }
}

}  // namespace zarvo::answers
