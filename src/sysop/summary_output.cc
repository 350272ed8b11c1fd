// SPDX-License-Identifier: MIT
// The summary: per question the callers who answered and, for a list, a
// tally of the accepted answers with a bar for each.
#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>
#include <ostream>

#include "format/text_case.h"
#include "sysop/answer_outputs.h"
#include "answers/dates.h"
#include "sysop/distinct_names.h"
#include "sysop/name_set.h"
#include "sysop/text_hash.h"
#include "answers/tally.h"
#include "answers/text_table.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

using answers::AnswerTally;
using answers::BlockPairer;
using answers::PairedBlock;
using answers::QuestionTally;
using answers::Script;
using answers::ScriptItem;
using answers::StampNumber;
using answers::StampText;
using answers::TextTable;

namespace {

// Counts runs, callers and answers block by block and prints them as a summary at the end. Add
// feeds the totals and the per-question tally, and for blocks from a network file also a nested
// Summary for the board. Work can be split: Piece makes a collector with the same questions, Join
// folds it into the whole, and Finish prints the whole while a piece prints nothing. Distinct
// callers cannot simply be added up, so a piece keeps its names until Join hands them over.
constexpr size_t kBarWidth = 40;
// Limits the places kept, not the count, so Finish can tell that there were more.
constexpr size_t kPlacesShown = 5;

// Plays three parts, set by two flags: the whole, a piece of it, and the summary of one board. A
// board's summary has perBoard_ off, so the nesting stops at one level.
class Summary : public AnswerOutput {
 public:
  Summary(const Script& script, const ScreenStyle& style, std::ostream& out)
      : Summary(script.Questions(), style, out, true) {}
  /// `piece`: a piece's, which keeps its distinct names for Join to count.
  Summary(std::vector<const ScriptItem*> questions, const ScreenStyle& style, std::ostream& out,
          bool perBoard, bool piece = false)
      : style_(style), out_(out), tally_(std::move(questions)), piece_(piece),
        perBoard_(perBoard) {}

  // Uses the same questions in the same order, so that Join can add the tallies.
  std::unique_ptr<AnswerOutput> Piece(std::ostream& out) const override {
    return std::make_unique<Summary>(tally_.questions(), style_, out, perBoard_, true);
  }

  void Join(AnswerOutput& other, std::string_view) override {
    // `other` must come from Piece. The names are read from its pieceNames_, which stays empty in
    // a summary that is no piece.
    Summary& piece = static_cast<Summary&>(other);
    for (auto& [address, board] : piece.boards_) {
      Board& mine = boards_[address];
      // The first piece that knows a board gives its name. The summary made here is no piece,
      // since it has to print later.
      if (!mine.summary) {
        mine.name = board.name;
        mine.summary = std::make_unique<Summary>(tally_.questions(), style_, out_, false);
      }
      mine.summary->Join(*board.summary, {});
    }
    // Pieces joined in the order of the input keep the earliest places, as one pass would.
    for (const std::string& place : piece.headerless_)
      if (headerless_.size() < kPlacesShown) headerless_.push_back(place);
    headerlessCount_ += piece.headerlessCount_;
    runs_ += piece.runs_;
    complete_ += piece.complete_;
    flagged_ += piece.flagged_;
    if (piece.stamped_) {
      // Until stamped_ is set, first_ and last_ are only zeros, and comparing with them would make
      // 0 the earliest stamp.
      if (!stamped_ || piece.first_ < first_) first_ = piece.first_;
      if (!stamped_ || piece.last_ > last_) last_ = piece.last_;
      stamped_ = true;
    }
    piece.pieceNames_.ForEach([&](std::string_view name) { names_.Add(name); });
    tally_.Add(piece.tally_);
  }

  BlockPairer::Detail Detail() const override { return BlockPairer::kAnswersOnly; }

  void Add(const PairedBlock& b) override {
    // A network answer file's blocks are tallied per board too.
    if (b.block->hasOrigin && perBoard_) {
      // Done before the header test below, so a board also lists its own blocks without a header.
      auto& board = boards_[b.block->origin.address];
      if (!board.summary) {
        board.name = b.block->origin.board;
        board.summary = std::make_unique<Summary>(tally_.questions(), style_, out_, false, piece_);
      }
      board.summary->Add(b);
    }
    if (!b.block->hasHeader) {
      // No caller's: a finding of its own.
      if (headerless_.size() < kPlacesShown) headerless_.push_back(BlockPlace(b));
      ++headerlessCount_;
      // Such a block is left out of the runs, the callers, the time span and the answer tally.
      return;
    }
    ++runs_;
    // The whole passes every name to names_, which sorts out the repetitions; a piece stores a
    // name once, where Join can read it back.
    if (!piece_) names_.Add(b.block->userName);
    else if (!pieceNames_.Contains(b.block->userName)) pieceNames_.Add(b.block->userName);
    if (b.complete) ++complete_;
    if (b.flagged) ++flagged_;
    {
      // Numbers, not texts: two comparisons per caller, and the texts made
      // once at the end.
      const uint64_t stamp = StampNumber(b.block->date, b.block->time);
      if (!stamped_ || stamp < first_) first_ = stamp;
      if (!stamped_ || stamp > last_) last_ = stamp;
      stamped_ = true;
    }
    tally_.Add(b);
  }

  void Finish() override {
    // Its figures are printed by the summary it was joined to.
    if (piece_) return;
    uint64_t callers = 0;
    if (!names_.Count(&callers)) {
      // Nothing is printed then; the state of the stream is how the failure reaches whoever reads
      // it.
      out_.setstate(std::ios::badbit);  // the count is lost with its file
      return;
    }
    out_ << runs_ << (runs_ == 1 ? " run" : " runs") << " by " << callers
         << (callers == 1 ? " caller" : " callers") << ", "
         << complete_ << " complete, " << flagged_ << " flagged";
    if (stamped_) {
      std::string firstDate, firstTime, lastDate, lastTime;
      StampText(first_, &firstDate, &firstTime);
      StampText(last_, &lastDate, &lastTime);
      out_ << "; " << firstDate << ' ' << firstTime << " to " << lastDate << ' ' << lastTime;
    }
    out_ << '\n';
    if (headerlessCount_ > 0) {
      out_ << "lines before a file's first caller header, no caller's:";
      for (const auto& place : headerless_) out_ << ' ' << place;
      if (headerlessCount_ > headerless_.size()) out_ << " ...";
      out_ << '\n';
    }
    for (size_t i = 0; i < tally_.questions().size(); ++i)
      Question(*tally_.questions()[i], tally_.question(i));
    // Boards come in the order of their address, as the map sorts them, each printed in full by
    // its own summary.
    for (auto& [address, board] : boards_) {
      out_ << "\n=== board " << address << ' ' << Text(board.name) << " ===\n";
      board.summary->Finish();
    }
  }

 private:
  std::string Text(const std::string& bytes) const { return Escaped(bytes, style_.utf8); }

  void Question(const ScriptItem& q, QuestionTally& t) {
    out_ << '\n' << q.number << ". " << Text(q.question.empty() ? "(no question text)" : q.question);
    if (Traits(q.kind).manyLines) out_ << "  (" << Traits(q.kind).sysopName << ")";
    else if (!q.text.empty()) out_ << "  [" << Text(q.text) << "]";
    out_ << "\n   answered by " << t.answered() << '\n';
    // In the order of the list.
    const std::vector<std::pair<std::string, uint64_t>> rows = t.Rows(q.text);
    if (rows.empty()) return;
    size_t widest = 0;
    uint64_t most = 0;
    for (const auto& [answer, count] : rows) {
      // 7 is the length of "(empty)", the label that stands for an empty answer.
      widest = std::max(widest, answer.empty() ? 7 : answer.size());
      most = std::max(most, count);
    }
    // Taken from the largest count, so the padding below cannot go under zero.
    const size_t digits = std::to_string(most).size();
    for (const auto& [answer, count] : rows) {
      const std::string label = answer.empty() ? "(empty)" : answer;
      std::string count_text = std::to_string(count);
      // Adding half the divisor rounds to the nearest: 2 of 3 gives (200 + 1) / 3 = 67. Rounded
      // rows need not add up to 100: three equal thirds show 33 each. answered() must not be 0
      // here.
      std::string percent = std::to_string((count * 100 + t.answered() / 2) / t.answered()) + "%";
      out_ << "   " << Text(label) << std::string(widest - label.size(), ' ') << "  "
           << std::string(digits - count_text.size(), ' ') << count_text << "  "
           << std::string(4 - percent.size(), ' ') << percent << "  " << Bar(count, most) << '\n';
    }
  }

  /// A bar `count / most` of the full width, in eighths of a column on a
  /// UTF-8 terminal.
  std::string Bar(uint64_t count, uint64_t most) const {
    std::string bar;
    if (style_.blocks) {
      static const char* const kEighths[8] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
      // The longest bar belongs to the most frequent answer, not to 100 percent. For 1 of 3 this
      // gives (320 + 1) / 3 = 107 eighths: 13 full columns and 3 eighths.
      uint64_t eighths = (count * kBarWidth * 8 + most / 2) / most;
      // A rare answer keeps a visible mark: 1 of 1000 would round to nothing.
      if (eighths == 0) eighths = 1;
      for (uint64_t i = 0; i < eighths / 8; ++i) bar += "█";
      bar += kEighths[eighths % 8];
    } else {
      uint64_t columns = (count * kBarWidth + most / 2) / most;
      if (columns == 0) columns = 1;
      bar.assign(columns, '#');
    }
    return style_.colour ? "\x1b[36m" + bar + "\x1b[0m" : bar;
  }

  ScreenStyle style_;
  // Shared with the summaries of the boards, which print to the same stream.
  std::ostream& out_;
  AnswerTally tally_;
  uint64_t runs_ = 0, complete_ = 0, flagged_ = 0;
  // Distinct callers by name, counted exactly in bounded memory.
  DistinctNames names_;
  std::vector<std::string> headerless_;
  uint64_t headerlessCount_ = 0;
  bool stamped_ = false;  // a block with a header was added
  uint64_t first_ = 0, last_ = 0;  // StampNumber of the earliest and latest
  const bool piece_ = false;
  NameSet pieceNames_;  // a piece's distinct callers
  // By board address, in a network answer file.
  struct Board {
    std::string name;
    // By pointer, because a Summary cannot hold another by value; it is made at the first block or
    // piece for that board.
    std::unique_ptr<Summary> summary;
  };
  bool perBoard_ = true;
  std::map<std::string, Board> boards_;
};

}  // namespace

// The summary keeps pointers to the questions and a reference to `out`, so both must last until
// Finish is done.
std::unique_ptr<AnswerOutput> MakeSummary(const Script& script, const ScreenStyle& style,
                                          std::ostream& out) {
  return std::make_unique<Summary>(script, style, out);
}

}  // namespace zarvo::sysop
