// SPDX-License-Identifier: MIT
// CSV (RFC 4180): a row per caller, a column per question; UTF-8.
#include <ostream>

#include "sysop/answer_outputs.h"
#include "answers/byte_scan.h"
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

/// Appends a cell as RFC 4180 has it; one that a spreadsheet would take for
/// a formula gets a leading ' as spreadsheet exports do.
void AppendCell(std::string_view text, char first, std::string* out) {
  const bool formula = first == '=' || first == '+' || first == '-' || first == '@' ||
                       first == '\t' || first == '\r';
  bool quoted = false;
  for (size_t i = 0; i < text.size() && !quoted; ++i) {
    i = SkipPlain(text.data(), i, text.size(), {false, ',', '"'});
    if (i == text.size()) break;
    const char c = text[i];
    quoted = c == ',' || c == '"' || c == '\r' || c == '\n';
  }
  if (quoted) *out += '"';
  if (formula) *out += '\'';
  if (!quoted) {
    out->append(text);
    return;
  }
  // A quote inside is doubled.
  for (size_t from = 0;;) {
    const size_t quote = text.find('"', from);
    if (quote == std::string_view::npos) {
      out->append(text.substr(from));
      break;
    }
    out->append(text.substr(from, quote + 1 - from));
    *out += '"';
    from = quote + 1;
  }
  *out += '"';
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
    row_ = "user,date,time,timestamp,file,line,";
    if (boards_) row_ += "board,board address,";
    row_ += "complete,flags";
    for (const ScriptItem* q : questions_) {
      std::string title = std::to_string(q->number) + ".";
      if (!q->question.empty()) title += " " + q->question;
      row_ += ',';
      Field(title);
    }
    row_ += "\r\n";
    Write();  // at once, as a run that ends at a register it cannot read has it
  }

  void Add(const PairedBlock& b) override {
    std::string flags;
    for (const auto& f : b.flags) flags += (flags.empty() ? "" : "; ") + f;
    Field(b.block->userName);
    row_ += ',';
    row_ += b.block->date;
    row_ += ',';
    row_ += b.block->time;
    row_ += ',';
    row_ += IsoStamp(b.block->date, b.block->time);
    row_ += ',';
    Field(b.block->file);
    row_ += ',';
    row_ += std::to_string(b.block->headerLine);
    row_ += ',';
    if (boards_) {
      if (b.block->hasOrigin) {
        Field(b.block->origin.board);
        row_ += ',';
        row_ += b.block->origin.address;
      } else {
        row_ += ',';
      }
      row_ += ',';
    }
    row_ += b.complete ? "yes" : "no";
    row_ += ',';
    Field(flags);
    for (const ScriptItem* q : questions_) {
      row_ += ',';
      const PairedEntry* e = b.Question(q->number);
      if (!e || e->attempts.empty()) continue;
      if (Traits(q->kind).manyLines) Essay(e->EssayText());
      else if (e->accepted) Field(e->attempts.back());
    }
    row_ += "\r\n";
    if (row_.size() >= kWriteSize) Write();
  }

  void Finish() override { Write(); }

 private:
  static constexpr size_t kWriteSize = 64 * 1024;
  void Write() {
    out_.write(row_.data(), static_cast<std::streamsize>(row_.size()));
    row_.clear();
  }

  /// The bytes as UTF-8, control bytes made visible, as a cell.
  void Field(std::string_view cp437) {
    cell_.clear();
    AppendEscaped(cp437, true, &cell_);
    AppendCell(cell_, cp437.empty() ? '\0' : cp437.front(), &row_);
  }

  void Essay(std::string_view text) {
    // Line breaks inside a field as CR LF, like the rows; the pieces' own
    // bytes made visible.
    cell_.clear();
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
      AppendEscaped(text.substr(start, end - start), true, &cell_);
      cell_ += "\r\n";
    }
    AppendEscaped(text.substr(start), true, &cell_);
    AppendCell(cell_, text.empty() ? '\0' : text.front(), &row_);
  }

  std::vector<const ScriptItem*> questions_;
  std::ostream& out_;
  bool boards_;
  std::string row_, cell_;
};

}  // namespace

std::unique_ptr<AnswerOutput> MakeCsv(const Script& script, std::ostream& out, bool boards) {
  return std::make_unique<Csv>(script, out, boards);
}

}  // namespace zarvo::sysop
