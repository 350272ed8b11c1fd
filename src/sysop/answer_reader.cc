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

/// The first header line as the door writes it.
const std::string& FirstHeaderLine() {
  static const std::string line = [] {
    const std::string header = CallerHeader("", "", "");
    return header.substr(0, header.find("\r\n"));
  }();
  return line;
}

}  // namespace

std::string AnswerBlock::SortKey() const {
  if (!hasHeader) return "";
  return SortableDate(date).value_or("") + " " + time;
}

bool ParseHeaderLine(const std::string& line, std::string* userName, std::string* date,
                     std::string* time) {
  if (line.size() < kStampWidth) return false;
  const size_t at = line.size() - kStampWidth;
  if (line[at] != ' ' || line[at + 11] != ' ') return false;
  *userName = line.substr(0, at);
  *date = line.substr(at + 1, 10);
  *time = line.substr(at + 12, 8);
  return SortableDate(*date) && IsClockTime(*time);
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
  while (!end_ && ahead_.size() < 3) {
    AnswerLine line;
    switch (source_.Next(&line.text, error)) {
      case LineSource::kError:
        return false;
      case LineSource::kEnd:
        end_ = true;
        break;
      case LineSource::kLine:
        line.number = source_.lineNumber();
        ahead_.push_back(std::move(line));
        break;
    }
  }
  return true;
}

bool AnswerReader::HeaderAhead() const {
  if (ahead_.size() < 3) return false;
  const std::string& first = ahead_[0].text;
  if (first != FirstHeaderLine() && CompletedPrefix(first).empty()) return false;
  std::string name, date, time;
  if (!ParseHeaderLine(ahead_[2].text, &name, &date, &time)) return false;
  // The header lines are exactly those the door writes for this caller.
  return FirstHeaderLine() + "\r\n" + ahead_[1].text + "\r\n" + ahead_[2].text + "\r\n" ==
         CallerHeader(name, date, time);
}

AnswerReader::Result AnswerReader::Next(AnswerBlock* block, std::string* error) {
  block->lines.clear();
  block->orphanPrefix.clear();
  block->file = source_.path();
  bool open = false;
  for (;;) {
    if (!Fill(error)) return kError;
    if (ahead_.empty()) {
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
        block->orphanPrefix = CompletedPrefix(ahead_[0].text);
        return kBlock;
      }
      open = true;
      block->hasHeader = true;
      block->headerLine = ahead_[0].number;
      ParseHeaderLine(ahead_[2].text, &block->userName, &block->date, &block->time);
      ahead_.erase(ahead_.begin(), ahead_.begin() + 3);
      continue;
    }
    if (!open) {
      // Lines before the first header: a block of their own, without one.
      open = true;
      block->hasHeader = false;
      block->headerLine = ahead_[0].number;
      block->userName.clear();
      block->date.clear();
      block->time.clear();
    }
    block->lines.push_back(std::move(ahead_.front()));
    ahead_.pop_front();
  }
}

}  // namespace zarvo::sysop
