// SPDX-License-Identifier: MIT
// The readable listing: each caller with every answer, the rejected
// attempts, the essays as text, the notes and what did not fit.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <ostream>

#include "sysop/answer_outputs.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

using answers::AnswerBlock;
using answers::PairedBlock;
using answers::PairedEntry;
using answers::Script;
using answers::ScriptItem;

std::string BlockPlace(const PairedBlock& block) {
  return block.block->file + " line " + std::to_string(block.block->headerLine);
}

namespace {

constexpr size_t kRejectedShown = 50;  // the listing's rejected answers per question

std::string Switches(const PairedBlock& b) {
  std::string text;
  if (!b.numbered && !b.indented) return "switches cannot be told";
  if (b.indented && !*b.indented) text += " /NOINDENT";
  if (b.numbered && !*b.numbered) text += " /NONUM";
  if (!b.numbered) text += " /NONUM?";
  // A number alone shows no indent: no guess either way.
  if (!b.indented && !b.indentUnseen) text += " /NOINDENT?";
  return text.empty() ? "no switches" : "switches" + text;
}

class Listing : public AnswerOutput {
 public:
  Listing(const ScreenStyle& style, std::ostream& out, bool piece = false)
      : style_(style), out_(out), piece_(piece) {}

  // The blocks are made in one buffer and written some at a time.
  void Add(const PairedBlock& b) override {
    // A piece's first block may follow others: Join drops its blank line
    // when it does not.
    if (count_++ > 0 || piece_) row_ += '\n';
    const AnswerBlock& block = *b.block;
    if (block.hasHeader) {
      AppendShownName(block.userName, style_.utf8, &row_);
      row_ += "  ";
      row_ += block.date;
      row_ += ' ';
      row_ += block.time;
      row_ += "  (";
      Place(b);
      row_ += ", ";
      row_ += Switches(b);
      row_ += ")\n";
      if (block.parts.size() > 1) {
        // A run taken up after a dropped line.
        row_ += "  in " + std::to_string(block.parts.size()) + " parts, continued at";
        for (size_t i = 1; i < block.parts.size(); ++i) {
          row_ += i > 1 ? ", line " : " line ";
          row_ += std::to_string(block.parts[i].headerLine);
          row_ += " (" + block.parts[i].date + ' ' + block.parts[i].time + ')';
        }
        row_ += '\n';
      }
      if (block.hasOrigin) {
        row_ += "  board: ";
        AppendShownName(block.origin.board, style_.utf8, &row_);
        row_ += " (";
        row_ += block.origin.address;
        row_ += ")\n";
      }
    } else {
      row_ += "(no caller)  (";
      Place(b);
      row_ += ")\n";
    }
    for (const auto& entry : b.entries) Entry(entry);
    for (const auto& flag : b.flags) {
      row_ += "  ! ";
      Text(flag);
      row_ += '\n';
    }
    for (const auto& line : b.unpaired) {
      row_ += "  ? ";
      row_ += std::to_string(line.number);
      row_ += ": ";
      Text(line.text);
      row_ += '\n';
    }
    if (row_.size() >= kWriteSize) Write();
  }

  void Finish() override {
    Write();
    if (count_ == 0 && !piece_) out_ << "no callers\n";
  }

  std::unique_ptr<AnswerOutput> Piece(std::ostream& out) const override {
    return std::make_unique<Listing>(style_, out, true);
  }

  void Join(AnswerOutput& piece, std::string_view bytes) override {
    const size_t blocks = static_cast<Listing&>(piece).count_;
    if (count_ == 0 && blocks > 0) bytes.remove_prefix(1);
    count_ += blocks;
    Write();
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  static constexpr size_t kWriteSize = 64 * 1024;
  void Write() {
    out_.write(row_.view().data(), static_cast<std::streamsize>(row_.size()));
    row_.Clear();
  }

  void Text(std::string_view bytes) { AppendEscaped(bytes, style_.utf8, &row_); }

  /// BlockPlace's text, made in the buffer.
  void Place(const PairedBlock& b) {
    row_ += b.block->file;
    char* p = row_.Room(26);
    std::memcpy(p, " line ", 6);
    row_.Commit(std::to_chars(p + 6, p + 26, b.block->headerLine).ptr);
  }

  void Entry(const PairedEntry& e) {
    const ScriptItem& item = *e.item;
    if (Traits(item.kind).writesText) {
      row_ += "  note: ";
      Text(item.text);
      row_ += '\n';
      return;
    }
    row_ += "  ";
    row_ += std::to_string(item.number);
    row_ += ". ";
    Text(item.question.empty() ? "(no question text)" : item.question);
    row_ += '\n';
    if (Traits(item.kind).manyLines) {
      if (e.attempts.empty() && e.accepted) row_ += "     (empty essay)\n";
      const std::string text = e.EssayText();
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        row_ += "     | ";
        Text(std::string_view(text).substr(start, end - start));
        row_ += '\n';
        start = end + 1;
      }
      if (e.notKept) {
        row_ += "     (and ";
        row_ += std::to_string(e.notKept);
        row_ += " more lines not kept)\n";
      }
      if (!e.accepted) row_ += "     (not ended)\n";
      return;
    }
    if (e.attempts.empty()) {
      row_ += "     (no answer)\n";
      return;
    }
    if (!e.accepted) {
      row_ += "     (no valid answer)";
    } else if (e.attempts.back().empty()) {
      row_ += "     (empty answer)";
    } else {
      row_ += "     ";
      Text(e.attempts.back());
    }
    const size_t rejected = e.accepted ? e.attempts.size() - 1 : e.attempts.size();
    if (rejected > 0) {
      row_ += "   rejected:";
      const size_t shown = std::min<size_t>(rejected, kRejectedShown);
      for (size_t i = 0; i < shown; ++i) {
        row_ += ' ';
        row_ += Quoted(e.attempts[i]);
      }
      if (rejected + e.notKept > shown) {
        row_ += " ... and ";
        row_ += std::to_string(rejected + e.notKept - shown);
        row_ += " more";
      }
    }
    row_ += '\n';
  }

  ScreenStyle style_;
  std::ostream& out_;
  const bool piece_;
  size_t count_ = 0;
  answers::OutBuffer row_{kWriteSize + (16 << 10)};
};

}  // namespace

std::unique_ptr<AnswerOutput> MakeListing(const Script&, const ScreenStyle& style,
                                          std::ostream& out) {
  // Each paired entry carries its script line: the listing needs no script.
  return std::make_unique<Listing>(style, out);
}

}  // namespace zarvo::sysop
