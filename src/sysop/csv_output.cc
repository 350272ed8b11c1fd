// SPDX-License-Identifier: MIT
// CSV (RFC 4180): a row per caller, a column per question; UTF-8.
#include <charconv>
#include <cstring>
#include <ostream>

#include "sysop/answer_outputs.h"
#include "answers/byte_scan.h"
#include "answers/out_buffer.h"
#include "codec/cp437.h"
#include "answers/dates.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

using answers::IsoStamp;
using answers::PairedBlock;
using answers::PairedEntry;
using answers::Script;
using answers::ScriptItem;
using answers::SkipPlain;

namespace {

using answers::OutBuffer;

/// True when the cell must be in quotes: a comma, a quote, or (`lines`)
/// a line break that the cell writes as CR LF.
bool NeedsQuotes(std::string_view text, bool lines) {
  for (size_t i = 0; i < text.size(); ++i) {
    i = SkipPlain(text.data(), i, text.size(), {false, ',', '"'});
    if (i == text.size()) break;
    const char c = text[i];
    if (c == ',' || c == '"' || (lines && c == '\n')) return true;
  }
  return false;
}

/// Appends a cell as RFC 4180 has it, code page 437 as UTF-8 and control
/// bytes as \xNN (a line break as CR LF when `lines`), in one pass; one
/// that a spreadsheet would take for a formula gets a leading ' as
/// spreadsheet exports do.
void PutCell(std::string_view cp437, bool lines, OutBuffer* out) {
  static const char kHex[] = "0123456789ABCDEF";
  const char first = cp437.empty() ? '\0' : cp437.front();
  const bool formula = first == '=' || first == '+' || first == '-' || first == '@' ||
                       first == '\t' || first == '\r';
  const bool quoted = NeedsQuotes(cp437, lines);
  // At most four bytes a byte (\xNN), and the quotes and the mark.
  char* p = out->Room(cp437.size() * 4 + 3);
  if (quoted) *p++ = '"';
  if (formula) *p++ = '\'';
  const char* data = cp437.data();
  size_t plain = 0;  // bytes not yet copied, all of them as they are
  for (size_t i = 0; i < cp437.size(); ++i) {
    i = SkipPlain(data, i, cp437.size(), {true, '"', '\x7f'});
    if (i == cp437.size()) break;
    const auto c = static_cast<unsigned char>(data[i]);
    if (c >= 32 && c < 127 && c != '"') continue;
    std::memcpy(p, data + plain, i - plain);
    p += i - plain;
    plain = i + 1;
    if (c == '"') {
      *p++ = '"';  // doubled
      *p++ = '"';
    } else if (c == '\n' && lines) {
      *p++ = '\r';
      *p++ = '\n';
    } else if (c >= 128) {
      const char* utf8 = Cp437HighAsUtf8(c);
      std::memcpy(p, utf8 + 1, 3);
      p += utf8[0];
    } else {
      *p++ = '\\';
      *p++ = 'x';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 15];
    }
  }
  std::memcpy(p, data + plain, cp437.size() - plain);
  p += cp437.size() - plain;
  if (quoted) *p++ = '"';
  out->Commit(p);
}

/// Rows are made in one buffer and written some at a time.
class Csv : public AnswerOutput {
 public:
  Csv(const Script& script, std::ostream& out, bool boards)
      : questions_(script.Questions()), out_(out), boards_(boards) {
    Header();
  }
  /// A piece's rows, without the header.
  Csv(const std::vector<const ScriptItem*>& questions, std::ostream& out, bool boards)
      : questions_(questions), out_(out), boards_(boards) {}

  std::unique_ptr<AnswerOutput> Piece(std::ostream& out) const override {
    return std::make_unique<Csv>(questions_, out, boards_);
  }

  void Join(AnswerOutput&, std::string_view bytes) override {
    Write();
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  void Header() {
    row_.Append("user,date,time,timestamp,file,line,");
    if (boards_) row_.Append("board,board address,");
    row_.Append("complete,flags");
    for (const ScriptItem* q : questions_) {
      std::string title = std::to_string(q->number) + ".";
      if (!q->question.empty()) title += " " + q->question;
      row_.Append(',');
      PutCell(title, false, &row_);
    }
    row_.Append("\r\n");
    Write();  // at once, as a run that ends at a register it cannot read has it
  }

  void Add(const PairedBlock& b) override {
    const answers::AnswerBlock& block = *b.block;
    PutCell(block.userName, false, &row_);
    row_.Append(',');
    row_.Append(block.date);
    row_.Append(',');
    row_.Append(block.time);
    row_.Append(',');
    row_.Append(IsoStamp(block.date, block.time));
    row_.Append(',');
    PutCell(block.file, false, &row_);
    {
      char* p = row_.Room(24);
      *p++ = ',';
      p = std::to_chars(p, p + 20, block.headerLine).ptr;
      *p++ = ',';
      row_.Commit(p);
    }
    if (boards_) {
      if (block.hasOrigin) {
        PutCell(block.origin.board, false, &row_);
        row_.Append(',');
        row_.Append(block.origin.address);
      } else {
        row_.Append(',');
      }
      row_.Append(',');
    }
    row_.Append(b.complete ? std::string_view("yes,") : std::string_view("no,"));
    if (b.flags.size() == 1) {
      PutCell(b.flags[0], false, &row_);
    } else if (!b.flags.empty()) {
      std::string flags;
      for (const auto& f : b.flags) flags += (flags.empty() ? "" : "; ") + f;
      PutCell(flags, false, &row_);
    }
    for (const ScriptItem* q : questions_) {
      row_.Append(',');
      const PairedEntry* e = b.Question(q->number);
      if (!e || e->attempts.empty()) continue;
      if (Traits(q->kind).manyLines) PutCell(e->EssayText(), true, &row_);
      else if (e->accepted) PutCell(e->attempts.back(), false, &row_);
    }
    row_.Append("\r\n");
    if (row_.size() >= kWriteSize) Write();
  }

  void Finish() override { Write(); }

 private:
  static constexpr size_t kWriteSize = 64 * 1024;
  void Write() {
    out_.write(row_.view().data(), static_cast<std::streamsize>(row_.size()));
    row_.Clear();
  }

  std::vector<const ScriptItem*> questions_;
  std::ostream& out_;
  bool boards_;
  OutBuffer row_{kWriteSize + (16 << 10)};
};

}  // namespace

std::unique_ptr<AnswerOutput> MakeCsv(const Script& script, std::ostream& out, bool boards) {
  return std::make_unique<Csv>(script, out, boards);
}

}  // namespace zarvo::sysop
