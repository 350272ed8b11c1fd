// SPDX-License-Identifier: MIT
// The report page: one self-contained HTML file, readable offline and with
// no script: per question a bar chart (inline SVG) of the accepted answers
// with a table beside it and the figures in words, the essays, and every
// caller's answers with the flags zarvo-sysop raises.
#include <algorithm>
#include <map>
#include <ostream>
#include <cstdio>
#include <charconv>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/cp437.h"
#include "format/text_case.h"
#include "answers/text_table.h"
#include "sysop/answer_outputs.h"
#include "sysop/distinct_names.h"
#include "sysop/name_set.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

using answers::AnswerBlock;
using answers::AnswerLine;
using answers::Answered;
using answers::PairedBlock;
using answers::PairedEntry;
using answers::Script;
using answers::ScriptItem;

namespace {

// The chart's drawing: a label column, the bars, their counts.
constexpr int kChartWidth = 480, kLabelWidth = 150, kBarRoom = 270, kRowHeight = 28;
constexpr size_t kLabelChars = 18;  // longer labels are cut in the chart, whole in the table

const char kStyle[] = R"(
:root{color-scheme:light dark;--fg:#1b1b1b;--bg:#fff;--muted:#555;--bar:#1f5f99;--rule:#ccc;--flag:#fff3cd;--flagfg:#5c4400}
@media (prefers-color-scheme:dark){:root{--fg:#eee;--bg:#161616;--muted:#bbb;--bar:#6aa9e0;--rule:#444;--flag:#3d3200;--flagfg:#ffe69c}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:64rem;padding:1rem;font:1rem/1.5 system-ui,sans-serif;color:var(--fg);background:var(--bg);overflow-wrap:anywhere}
h1{font-size:1.6rem;margin:.5rem 0}h2{font-size:1.25rem;margin:2rem 0 .5rem;border-bottom:1px solid var(--rule)}h3{font-size:1.05rem;margin:1.25rem 0 .25rem}
.muted{color:var(--muted)}
.chart{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,18rem),1fr));gap:1rem;align-items:start}
figure{margin:0}svg{width:100%;height:auto;display:block}
svg text{font:13px system-ui,sans-serif;fill:var(--fg)}svg rect{fill:var(--bar)}
figcaption{font-size:.9rem;color:var(--muted)}
table{border-collapse:collapse;width:100%}caption{text-align:left;font-weight:600}
th,td{border-bottom:1px solid var(--rule);padding:.2rem .5rem;text-align:left;vertical-align:top}
td.n{text-align:right;font-variant-numeric:tabular-nums}
blockquote{margin:.25rem 0 .75rem;padding-left:.75rem;border-left:3px solid var(--rule)}blockquote p{margin:0}
.flags{list-style:none;padding:.25rem .5rem;margin:.25rem 0;background:var(--flag);color:var(--flagfg);border-left:4px solid currentColor}
dl{margin:.25rem 0}dt{font-weight:600}dd{margin:0 0 .4rem 1.25rem}
nav ul{padding-left:1.25rem}
)";

/// Text for the page: code page 437 as UTF-8, control bytes as \xNN, and
/// what HTML gives a meaning to as character references.
std::string HtmlUtf8(std::string_view shown) {
  std::string out;
  out.reserve(shown.size());
  size_t plain = 0;  // bytes not yet appended, none of them one to replace
  for (size_t i = 0; i < shown.size(); ++i) {
    const char* reference;
    switch (shown[i]) {
      case '&': reference = "&amp;"; break;
      case '<': reference = "&lt;"; break;
      case '>': reference = "&gt;"; break;
      case '"': reference = "&quot;"; break;
      case '\'': reference = "&#39;"; break;
      default: continue;
    }
    out.append(shown.data() + plain, i - plain);
    out += reference;
    plain = i + 1;
  }
  out.append(shown.data() + plain, shown.size() - plain);
  return out;
}

/// Html's bytes appended to *out in one pass: control bytes as \xNN, code
/// page 437's high bytes as UTF-8, HTML's own as references.
void AppendHtml(std::string_view cp437, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  const char* data = cp437.data();
  const size_t size = cp437.size();
  size_t plain = 0;  // bytes not yet appended, all of them as they are
  for (size_t i = 0; i < size; ++i) {
#if defined(__SSE2__)
    {
      // Sixteen plain bytes at a time; a byte to look at stops the skip.
      const __m128i space = _mm_set1_epi8(0x20);
      for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i hit = _mm_cmplt_epi8(v, space);  // signed: high bytes too
        for (const char c : {'\x7f', '&', '<', '>', '"', '\''})
          hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(c)));
        if (_mm_movemask_epi8(hit) != 0) break;
      }
      if (i == size) break;
    }
#endif
    const auto c = static_cast<unsigned char>(data[i]);
    const char* reference = nullptr;
    switch (c) {
      case '&': reference = "&amp;"; break;
      case '<': reference = "&lt;"; break;
      case '>': reference = "&gt;"; break;
      case '"': reference = "&quot;"; break;
      case '\'': reference = "&#39;"; break;
      default:
        if (c >= 32 && c != 127 && c < 128) continue;
    }
    out->append(data + plain, i - plain);
    plain = i + 1;
    if (reference) {
      out->append(reference);
    } else if (c >= 128) {
      AppendCp437AsUtf8(std::string_view(data + i, 1), out);
    } else {
      const char hex[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      out->append(hex, 4);
    }
  }
  out->append(data + plain, size - plain);
}

std::string Html(std::string_view cp437) {
  std::string out;
  AppendHtml(cp437, &out);
  return out;
}

/// A text to append as Html has it.
struct HtmlOf {
  std::string_view cp437;
};

std::string Percent(uint64_t count, uint64_t of) {
  return std::to_string(of ? (count * 100 + of / 2) / of : 0) + "%";
}

std::string Plural(uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// At most `chars` characters of UTF-8, an ellipsis when cut.
std::string Cut(const std::string& utf8, size_t chars) {
  size_t count = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xc0) == 0x80) continue;
    if (count++ == chars) return utf8.substr(0, i) + "\xe2\x80\xa6";
  }
  return utf8;
}

/// A run's piece of the page, made by appends into one buffer kept from run
/// to run, written as an ostream would write the same values.
class PageText {
 public:
  PageText& operator<<(std::string_view text) {
    bytes_.append(text);
    return *this;
  }
  PageText& operator<<(HtmlOf text) {
    AppendHtml(text.cp437, &bytes_);
    return *this;
  }
  PageText& operator<<(char c) {
    bytes_ += c;
    return *this;
  }
  template <class Number, class = std::enable_if_t<std::is_integral_v<Number>>>
  PageText& operator<<(Number n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    bytes_.append(digits, static_cast<size_t>(end - digits));
    return *this;
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

/// Bytes kept in a file of their own until the page is written: the parts
/// of the page that grow with the answer files, so that memory does not.
class Spool {
 public:
  Spool() : file_(std::tmpfile()) {
    // Runs of a few hundred bytes each: written a megabyte at a time.
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  ~Spool() {
    if (file_) std::fclose(file_);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  /// Keeps what it takes in memory instead: a piece's, bounded by the
  /// piece, for the page's own spool to take.
  void KeepInMemory() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    inMemory_ = true;
  }
  /// Takes what `text` holds and empties it.
  void Take(PageText& text) { Take(text.bytes()); }
  void Take(std::string& bytes) {
    if (inMemory_) memory_.append(bytes);
    else if (!file_ || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    bytes.clear();
  }
  /// What KeepInMemory kept.
  std::string& memory() { return memory_; }
  /// Writes what was taken; false when any of it was lost.
  bool CopyTo(std::ostream& out) {
    if (failed_ || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    static char chunk[256 * 1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
      out.write(chunk, static_cast<std::streamsize>(n));
    return std::ferror(file_) == 0;
  }

 private:
  std::FILE* file_;
  bool failed_ = false;
  bool inMemory_ = false;
  std::string memory_;
};

class HtmlPage : public AnswerOutput {
  using Tally = answers::TextTable<uint64_t>;

 public:
  HtmlPage(const Script& script, std::ostream& out)
      : script_(script), out_(out), questions_(script.Questions()), tallies_(questions_.size()),
        essays_(questions_.size()), essayCounts_(questions_.size()),
        answered_(questions_.size()) {}

  std::unique_ptr<AnswerOutput> Piece(std::ostream& out) const override {
    auto piece = std::make_unique<HtmlPage>(script_, out);
    for (Spool& essays : piece->essays_) essays.KeepInMemory();
    piece->callers_.KeepInMemory();
    piece->piece_ = true;
    return piece;
  }

  void Join(AnswerOutput& other, std::string_view) override {
    HtmlPage& piece = static_cast<HtmlPage&>(other);
    for (size_t i = 0; i < questions_.size(); ++i) {
      piece.tallies_[i].ForEach([&](std::string_view answer, uint64_t n) { Count(&tallies_[i], answer, n); });
      essays_[i].Take(piece.essays_[i].memory());
      essayCounts_[i] += piece.essayCounts_[i];
      answered_[i] += piece.answered_[i];
    }
    callers_.Take(piece.callers_.memory());
    runs_ += piece.runs_;
    complete_ += piece.complete_;
    flagged_ += piece.flagged_;
    piece.pieceNames_.ForEach([&](std::string_view name) { names_.Add(name); });
    if (piece.stamped_) {
      // Of equal ones the first added.
      if (!stamped_ || piece.firstStamp_ < firstStamp_) {
        firstStamp_ = piece.firstStamp_;
        first_ = piece.first_;
      }
      if (!stamped_ || piece.lastStamp_ > lastStamp_) {
        lastStamp_ = piece.lastStamp_;
        last_ = piece.last_;
      }
      stamped_ = true;
    }
  }

  void Add(const PairedBlock& b) override {
    const AnswerBlock& block = *b.block;
    place_ = BlockPlace(b);
    BoardTally* board = nullptr;
    if (block.hasOrigin) {
      board = &boards_[block.origin.address];
      if (board->answered.empty()) {
        board->name = block.origin.board + " (" + block.origin.address + ")";
        board->answered.resize(questions_.size());
        board->tallies.resize(questions_.size());
      }
      ++board->runs;
    }
    if (b.flagged) ++flagged_;
    if (b.complete) ++complete_;
    if (block.hasHeader) {
      const std::string name = UpperCase(block.userName);
      if (!piece_) names_.Add(name);
      else if (!pieceNames_.Contains(name)) pieceNames_.Add(name);
      // The first and last by date and time; of equal ones the first added.
      const std::string stamp = block.date.substr(6, 4) + block.date.substr(0, 2) +
                                block.date.substr(3, 2) + block.time;
      if (!stamped_ || stamp < firstStamp_) {
        firstStamp_ = stamp;
        first_ = block.date + " " + block.time;
      }
      if (!stamped_ || stamp > lastStamp_) {
        lastStamp_ = stamp;
        last_ = block.date + " " + block.time;
      }
      stamped_ = true;
    }
    // The run's article, made as its entries are counted.
    PageText& o = text_;
    o << "<article>\n<h3>";
    Who(b, o);
    o << "</h3>\n<p class=\"muted\">" << (b.complete ? "Complete" : "Ended early or unfinished")
      << "; " << HtmlOf{place_};
    if (block.hasOrigin)
      o << "; board " << HtmlOf{block.origin.board} << " (" << HtmlOf{block.origin.address} << ")";
    o << ".</p>\n";
    if (!b.flags.empty()) {
      o << "<ul class=\"flags\" aria-label=\"Flags\">\n";
      for (const std::string& f : b.flags)
        o << "<li><span aria-hidden=\"true\">&#9873; </span>" << HtmlOf{f} << "</li>\n";
      o << "</ul>\n";
    }
    o << "<dl>\n";
    for (const PairedEntry& e : b.entries) {
      const int number = e.item->number;
      if (Traits(e.item->kind).writesText) {
        o << "<dt>Note</dt><dd>" << HtmlOf{e.item->text} << "</dd>\n";
        continue;
      }
      o << "<dt>" << number << ". " << HtmlOf{QuestionText(*e.item)} << "</dt><dd>";
      if (Traits(e.item->kind).manyLines) {
        const bool given = e.accepted || !e.attempts.empty();
        if (!given) {
          o << "(no text)";
        } else {
          const std::string essay = e.EssayText();
          Paragraphs(essay, o);
          if (number > 0) {
            if (Answered(e)) ++answered_[number - 1];
            if (Answered(e) && board) ++board->answered[number - 1];
            if (!essay.empty()) {
              ++essayCounts_[number - 1];
              essay_ << "<li><p class=\"muted\">";
              Who(b, essay_);
              essay_ << "</p><blockquote>";
              Paragraphs(essay, essay_);
              essay_ << "</blockquote></li>\n";
              essays_[number - 1].Take(essay_);
            }
          }
        }
      } else {
        const size_t before = e.accepted ? e.attempts.size() - 1 : e.attempts.size();
        if (e.accepted) {
          const std::string_view answer = e.attempts.back();
          o << HtmlOf{answer};
          if (number > 0) {
            if (Answered(e)) ++answered_[number - 1];
            if (!e.item->text.empty()) Count(&tallies_[number - 1], answer);
            if (board) {
              if (Answered(e)) ++board->answered[number - 1];
              if (!e.item->text.empty()) Count(&board->tallies[number - 1], answer);
            }
          }
        } else {
          o << "(no valid answer)";
        }
        for (size_t i = 0; i < before; ++i)
          o << "<br><span class=\"muted\">tried: " << HtmlOf{e.attempts[i]} << "</span>";
      }
      o << "</dd>\n";
    }
    o << "</dl>\n";
    if (!b.unpaired.empty()) {
      o << "<p>Lines that fit no script line:</p>\n<ul>\n";
      for (const AnswerLine& l : b.unpaired)
        o << "<li>line " << l.number << ": " << HtmlOf{l.text} << "</li>\n";
      o << "</ul>\n";
    }
    o << "</article>\n";
    ++runs_;
    callers_.Take(text_);
  }

  void Finish() override {
    if (piece_) return;
    for (const Tally& tally : tallies_) keyed_.push_back(Keyed(tally));
    for (auto& [address, board] : boards_)
      for (const Tally& tally : board.tallies) board.keyed.push_back(Keyed(tally));
    out_ << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            // Nothing is ever fetched: the page is all there is.
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'\">\n"
            "<meta name=\"generator\" content=\"zarvo-sysop report\">\n"
         << "<title>Zarvo answers: " << Html(script_.path) << "</title>\n<style>" << kStyle
         << "</style>\n</head>\n<body>\n<header>\n<h1>Zarvo answers</h1>\n";
    Totals();
    out_ << "<nav aria-label=\"Contents\"><ul>\n";
    for (const ScriptItem* q : questions_)
      out_ << "<li><a href=\"#q" << q->number << "\">" << q->number << ". "
           << HtmlUtf8(Cut(Escaped(QuestionText(*q), true), 60)) << "</a></li>\n";
    out_ << "<li><a href=\"#callers\">Callers and their answers</a></li>\n</ul></nav>\n"
            "</header>\n<main>\n";
    for (size_t i = 0; i < questions_.size(); ++i) Question(i);
    Callers();
    out_ << "</main>\n</body>\n</html>\n";
    if (spoolLost_) out_.setstate(std::ios::badbit);  // the page is not written
  }

 private:
  /// An answer as the tally counts it: trimmed, in capitals.
  static void Count(Tally* tally, std::string_view answer, uint64_t n = 1) {
    if (uint64_t* count = tally->Find(answer)) *count += n;
    else tally->Add(answer, n);
  }
  /// The answers as typed, counted by Key.
  static std::map<std::string, uint64_t> Keyed(const Tally& tally) {
    std::map<std::string, uint64_t> keyed;
    tally.ForEach([&](std::string_view answer, uint64_t n) { keyed[Key(std::string(answer))] += n; });
    return keyed;
  }

  static std::string Key(std::string answer) {
    while (!answer.empty() && answer.front() == ' ') answer.erase(0, 1);
    while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    return UpperCase(std::move(answer));
  }

  static std::string QuestionText(const ScriptItem& q) {
    return q.question.empty() ? "(no question text)" : q.question;
  }

  void Totals() {
    const uint64_t runs = runs_;
    uint64_t callers = 0;
    if (!names_.Count(&callers)) spoolLost_ = true;
    out_ << "<p class=\"totals\">" << Plural(callers, "caller", "callers") << ", "
         << Plural(runs, "run", "runs") << ": " << complete_ << " complete, "
         << runs - complete_ << " ended early or unfinished; "
         << Plural(flagged_, "run", "runs") << " flagged.";
    if (stamped_) out_ << " From " << Html(first_) << " to " << Html(last_) << ".";
    out_ << "</p>\n<p class=\"muted\">Question script " << Html(script_.path) << ".</p>\n";
    if (boards_.empty()) return;
    out_ << "<p class=\"boards\">Per board:";
    const char* gap = " ";
    for (const auto& [address, board] : boards_) {
      out_ << gap << Html(board.name) << ", " << Plural(board.runs, "run", "runs");
      gap = "; ";
    }
    out_ << ".</p>\n";
  }

  /// The question's answers board by board, beside the network's total.
  void PerBoard(size_t i) {
    const ScriptItem& q = *questions_[i];
    const bool list = !Traits(q.kind).manyLines && !q.text.empty();
    std::vector<std::string> answers;
    if (list)
      for (const auto& [answer, count] : keyed_[i]) answers.push_back(answer);
    out_ << "<table class=\"per-board\">\n<caption>Per board</caption>\n<thead><tr>"
            "<th scope=\"col\">Board</th><th scope=\"col\">Answered</th>";
    for (const std::string& a : answers) out_ << "<th scope=\"col\">" << Html(a.empty() ? "(empty)" : a) << "</th>";
    out_ << "</tr></thead>\n<tbody>\n";
    for (const auto& [address, board] : boards_) {
      out_ << "<tr><th scope=\"row\">" << Html(board.name) << "</th><td>" << board.answered[i]
           << " of " << board.runs << "</td>";
      for (const std::string& a : answers) {
        const auto it = board.keyed[i].find(a);
        out_ << "<td>" << (it == board.keyed[i].end() ? 0 : it->second) << "</td>";
      }
      out_ << "</tr>\n";
    }
    out_ << "</tbody>\n</table>\n";
  }

  void Question(size_t i) {
    const ScriptItem& q = *questions_[i];
    std::string id = "q";
    id += std::to_string(q.number);
    out_ << "<section id=\"" << id << "\" aria-labelledby=\"" << id << "-h\">\n<h2 id=\"" << id
         << "-h\">" << q.number << ". " << Html(QuestionText(q)) << "</h2>\n<p>";
    const uint64_t answered = answered_[i];
    out_ << "Answered in " << answered << " of " << Plural(runs_, "run", "runs") << ".";
    if (Traits(q.kind).manyLines)
      out_ << " An essay; " << Plural(essayCounts_[i], "run has", "runs have") << " text.";
    else if (!q.text.empty()) out_ << " Valid answers: " << Html(q.text) << ".";
    else out_ << " Any answer is taken.";
    out_ << "</p>\n";
    if (Traits(q.kind).manyLines) {
      Essays(i);
    } else if (!q.text.empty() && answered > 0) {
      Chart(q, keyed_[i], answered);
    }
    if (!boards_.empty()) PerBoard(i);
    out_ << "</section>\n";
  }

  void Chart(const ScriptItem& q, const std::map<std::string, uint64_t>& tally, uint64_t answered) {
    // In the order of the valid-response list, as the summary has them.
    std::string padded = " ";
    padded += UpperCase(q.text);
    padded += ' ';
    std::vector<std::pair<std::string, uint64_t>> rows(tally.begin(), tally.end());
    auto place = [&](const std::string& answer) { return padded.find(" " + answer + " "); };
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b) { return place(a.first) < place(b.first); });
    uint64_t most = 0;
    for (const auto& row : rows) most = std::max(most, row.second);
    std::string words;
    for (const auto& [answer, count] : rows) {
      if (!words.empty()) words += "; ";
      words += Html(answer.empty() ? "(empty)" : answer) + ": " + std::to_string(count) + " (" +
               Percent(count, answered) + ")";
    }
    std::string id = "q";
    id += std::to_string(q.number);
    const int height = static_cast<int>(rows.size()) * kRowHeight + 8;
    out_ << "<div class=\"chart\">\n<figure>\n<svg role=\"img\" aria-labelledby=\""
         << id << "-t\" viewBox=\"0 0 " << kChartWidth << " " << height << "\" data-most=\""
         << most << "\">\n<title id=\"" << id << "-t\">Accepted answers to question " << q.number
         << ": " << words << "</title>\n";
    int y = 4;
    for (const auto& [answer, count] : rows) {
      const std::string label = answer.empty() ? "(empty)" : answer;
      // Bars in proportion to their counts, the longest the full room.
      const double width = static_cast<double>(count) * kBarRoom / static_cast<double>(most);
      char w[32];
      std::snprintf(w, sizeof w, "%.2f", width);
      out_ << "<g class=\"bar\" data-count=\"" << count << "\"><text x=\"" << kLabelWidth - 8
           << "\" y=\"" << y + 18 << "\" text-anchor=\"end\">" << HtmlUtf8(Cut(Escaped(label, true), kLabelChars))
           << "</text><rect x=\"" << kLabelWidth << "\" y=\"" << y + 4 << "\" width=\"" << w
           << "\" height=\"" << kRowHeight - 8 << "\"/><text x=\"" << kLabelWidth + width + 6
           << "\" y=\"" << y + 18 << "\">" << count << "</text></g>\n";
      y += kRowHeight;
    }
    out_ << "</svg>\n<figcaption>" << words << ".</figcaption>\n</figure>\n"
         << "<table>\n<caption>Accepted answers to question " << q.number
         << "</caption>\n<thead><tr><th scope=\"col\">Answer</th><th scope=\"col\">Runs</th>"
            "<th scope=\"col\">Share</th></tr></thead>\n<tbody>\n";
    for (const auto& [answer, count] : rows)
      out_ << "<tr><th scope=\"row\">" << Html(answer.empty() ? "(empty)" : answer)
           << "</th><td class=\"n\">" << count << "</td><td class=\"n\">"
           << Percent(count, answered) << "</td></tr>\n";
    out_ << "</tbody>\n</table>\n</div>\n";
  }

  void Essays(size_t i) {
    if (essayCounts_[i] == 0) return;
    out_ << "<ul class=\"essays\">\n";
    if (!essays_[i].CopyTo(out_)) spoolLost_ = true;
    out_ << "</ul>\n";
  }

  /// The text's lines, each a paragraph.
  static void Paragraphs(const std::string& text, PageText& o) {
    size_t at = 0;
    do {
      const size_t end = std::min(text.find('\n', at), text.size());
      o << "<p>" << HtmlOf{std::string_view(text).substr(at, end - at)} << "</p>";
      at = end + 1;
    } while (at <= text.size());
  }

  static void Who(const PairedBlock& b, PageText& o) {
    const AnswerBlock& block = *b.block;
    if (!block.hasHeader) {
      o << "Lines before the first caller header in " << HtmlOf{BlockPlace(b)};
      return;
    }
    o << HtmlOf{block.userName} << ", " << HtmlOf{block.date} << " " << HtmlOf{block.time};
  }

  void Callers() {
    out_ << "<section id=\"callers\" aria-labelledby=\"callers-h\">\n<h2 id=\"callers-h\">"
            "Callers and their answers</h2>\n";
    if (runs_ == 0) out_ << "<p>No runs.</p>\n";
    if (!callers_.CopyTo(out_)) spoolLost_ = true;
    out_ << "</section>\n";
  }

  const Script& script_;
  std::ostream& out_;
  std::vector<const ScriptItem*> questions_;
  // Per question the accepted answers as typed; by Key when the page is written.
  std::vector<Tally> tallies_;
  std::vector<std::map<std::string, uint64_t>> keyed_;
  // By board address, in a network answer file.
  struct BoardTally {
    std::string name;
    uint64_t runs = 0;
    std::vector<uint64_t> answered;
    std::vector<Tally> tallies;
    std::vector<std::map<std::string, uint64_t>> keyed;
  };
  std::map<std::string, BoardTally> boards_;
  // Each essay question's list items, and the callers' articles, made as
  // the runs come and kept on disk until the page is written.
  std::vector<Spool> essays_;
  std::vector<uint64_t> essayCounts_;
  Spool callers_;
  PageText text_, essay_;  // one run's article, one essay's list item
  std::string place_;      // the run's file and line
  bool spoolLost_ = false;
  std::vector<uint64_t> answered_;
  uint64_t runs_ = 0;
  DistinctNames names_;  // distinct callers, in capitals
  NameSet pieceNames_;   // a piece's, for Join to count
  bool stamped_ = false;  // a run with a header was added
  std::string firstStamp_, lastStamp_, first_, last_;
  uint64_t complete_ = 0, flagged_ = 0;
  bool piece_ = false;  // a piece's: Join takes it in
};

}  // namespace

std::unique_ptr<AnswerOutput> MakeHtml(const Script& script, std::ostream& out) {
  return std::make_unique<HtmlPage>(script, out);
}

}  // namespace zarvo::sysop
