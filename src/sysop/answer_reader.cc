#include "sysop/answer_reader.h"

#include "questionnaire/answer_file.h"
#include "questionnaire/answer_layout.h"
#include "sysop/dates.h"

namespace zarvo::sysop {

namespace {

constexpr size_t kStampWidth = 20;  // " mm-dd-yyyy hh:mm:ss"

/// "N. " when the whole line is a number prefix, else "".
std::string Prefix(std::string_view line) {
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  if (digits == 0 || line.substr(digits) != kNumberMark) return "";
  return std::string(line);
}

/// The door's header, taken apart once: its first line, its second, and
/// what joins name, date and time in its third.
struct HeaderShape {
  std::string first, rule;
  bool plain = false;  // the third line is name, space, date, space, time
  HeaderShape() {
    const std::string header = CallerHeader("N", "D", "T");
    const size_t end1 = header.find("\r\n");
    const size_t end2 = header.find("\r\n", end1 + 2);
    first = header.substr(0, end1);
    rule = header.substr(end1 + 2, end2 - end1 - 2);
    plain = header.substr(end2 + 2) == "N D T\r\n";
  }
};

const HeaderShape& Shape() {
  static const HeaderShape shape;
  return shape;
}

const std::string& FirstHeaderLine() { return Shape().first; }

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

bool ParseHeaderLine(const std::string& line, std::string* userName, std::string* date,
                     std::string* time) {
  const size_t at = StampAt(line);
  if (at == std::string_view::npos) return false;
  userName->assign(line, 0, at);
  date->assign(line, at + 1, 10);
  time->assign(line, at + 12, 8);
  return true;
}

std::string CompletedPrefix(const std::string& line) {
  const std::string& first = FirstHeaderLine();
  if (line.size() <= first.size() || line.compare(line.size() - first.size(), first.size(), first))
    return "";
  return Prefix(std::string_view(line).substr(0, line.size() - first.size()));
}

AnswerReader::AnswerReader(const std::string& path) : source_(path, "answer file") {}

bool AnswerReader::Open(std::string* error) { return source_.Open(error); }

bool AnswerReader::Fill(std::string* error) {
  while (!end_ && ahead_ < 3) {
    AnswerLine& slot = Ahead(ahead_);
    if (slot.text.capacity() < 64 && !spare_.empty()) {
      slot.text = std::move(spare_.back());
      spare_.pop_back();
    }
    switch (source_.Next(&slot.text, error)) {
      case LineSource::kError:
        return false;
      case LineSource::kEnd:
        end_ = true;
        break;
      case LineSource::kLine:
        slot.number = source_.lineNumber();
        ++ahead_;
        break;
    }
  }
  return true;
}

void AnswerReader::DropAhead() {
  head_ = (head_ + 1) % 3;
  --ahead_;
}

void AnswerReader::TakeAhead(AnswerBlock* block) {
  AnswerLine& first = Ahead(0);
  block->lines.emplace_back();
  block->lines.back().number = first.number;
  block->lines.back().text.swap(first.text);
  DropAhead();
}

bool AnswerReader::HeaderAhead() const {
  if (ahead_ < 3) return false;
  const std::string& first = Ahead(0).text;
  if (first != FirstHeaderLine() && CompletedPrefix(first).empty()) return false;
  if (Ahead(1).text != Shape().rule || !Shape().plain) return false;
  return StampAt(Ahead(2).text) != std::string_view::npos;
}

AnswerReader::Result AnswerReader::Next(AnswerBlock* block, std::string* error) {
  // The buffers of the last block's lines serve the lines to come.
  for (auto& line : block->lines) spare_.push_back(std::move(line.text));
  block->lines.clear();
  block->orphanPrefix.clear();
  block->file = source_.path();
  bool open = false;
  for (;;) {
    if (!Fill(error)) return kError;
    if (ahead_ == 0) {
      if (!open) return kEnd;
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
    if (HeaderAhead()) {
      if (open) {
        block->orphanPrefix = CompletedPrefix(Ahead(0).text);
        return kBlock;
      }
      open = true;
      block->hasHeader = true;
      block->headerLine = Ahead(0).number;
      ParseHeaderLine(Ahead(2).text, &block->userName, &block->date, &block->time);
      for (int i = 0; i < 3; ++i) DropAhead();
      continue;
    }
    if (!open) {
      // Lines before the first header: a block of their own, without one.
      open = true;
      block->hasHeader = false;
      block->headerLine = Ahead(0).number;
      block->userName.clear();
      block->date.clear();
      block->time.clear();
    }
    TakeAhead(block);
  }
}

}  // namespace zarvo::sysop
