// SPDX-License-Identifier: MIT
#include "answers/answer_pairing.h"

#include <algorithm>

#include "format/answer_layout.h"
#include "format/valid_list.h"
#include "answers/short_text.h"

namespace zarvo::answers {

namespace {

constexpr size_t kRemembered = 1024;  // validator results kept per question

bool StartsWith(std::string_view text, std::string_view start) {
  return StartsWithShort(text, start);
}

/// True for a line that starts as a numbered entry does (digits, ". ").
bool LooksNumbered(std::string_view line) {
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  return digits > 0 && line.substr(digits, kNumberMark.size()) == kNumberMark;
}

/// A line as the door's default layout writes an entry's first line:
/// digits, ". ", the indent.
bool LooksLikeDefaultLine(std::string_view line) {
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  return digits > 0 && line.substr(digits).starts_with(std::string(kNumberMark) + std::string(kAnswerIndent));
}

/// A question's number alone on a line: digits, ". ".
bool IsHeldNumber(std::string_view line) {
  return line.size() > kNumberMark.size() && LooksNumbered(line) &&
         line.find_first_not_of("0123456789") == line.size() - kNumberMark.size();
}

/// Where a line is a question's number that another node's numbered line
/// completed, as older doors left it: the number's length; else 0.
size_t JoinedAt(std::string_view line) {
  if (!LooksNumbered(line)) return 0;
  const size_t at = line.find(kNumberMark) + kNumberMark.size();
  return LooksNumbered(line.substr(at)) ? at : 0;
}

/// A block's answers that stand.
size_t Standing(const PairedBlock& block) {
  return static_cast<size_t>(std::count_if(block.entries.begin(), block.entries.end(),
                                           [](const PairedEntry& e) { return e.item->number > 0 && e.accepted; }));
}

std::string Where(const ScriptItem& item, const Script& script) {
  return script.path + " line " + std::to_string(item.lineNumber);
}

constexpr size_t kQuotedMost = 200;  // bytes of an answer a flag quotes

/// An answer in double quotes for a flag: control bytes as \xNN, a quote
/// or backslash after a backslash, a long one cut.
std::string QuotedAnswer(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < text.size() && i < kQuotedMost; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += static_cast<char>(c);
    }
  }
  if (text.size() > kQuotedMost) out += "...";
  return out + '"';
}

std::string ReadWith(bool numbered, bool indented) {
  if (numbered && indented) return "with neither switch";
  if (!numbered && !indented) return "with /NONUM /NOINDENT";
  return numbered ? "with /NOINDENT" : "with /NONUM";
}

/// What an entry's answer reads as: an essay's text, a question's answer.
std::string_view AnswerOf(const PairedEntry& e, std::string* essay) {
  if (!Traits(e.item->kind).manyLines) return e.answer;
  *essay = e.EssayText();
  return *essay;
}

/// "cannot tell": which switch, the reading shown, and where the other's
/// answers differ from it.
std::string CannotTellFlag(const OtherReading& shown, const OtherReading& other) {
  const bool nonum = shown.numbered != other.numbered, noindent = shown.indented != other.indented;
  std::string flag = std::string("cannot tell whether ") +
                     (nonum && noindent ? "/NONUM or /NOINDENT" : nonum ? "/NONUM" : "/NOINDENT") +
                     " was given: shown as read " + ReadWith(shown.numbered, shown.indented) +
                     "; read " + ReadWith(other.numbered, other.indented);
  const char* separator = ", ";
  for (size_t i = 0; i < shown.entries.size() && i < other.entries.size(); ++i) {
    const PairedEntry &x = shown.entries[i], &y = other.entries[i];
    // As the readings are compared: by the answers that stand.
    if (x.item->number == 0 || !x.accepted || !y.accepted) continue;
    std::string essayX, essayY;
    const std::string_view a = AnswerOf(x, &essayX), b = AnswerOf(y, &essayY);
    if (a == b) continue;
    flag += separator;
    separator = "; ";
    flag += "question " + std::to_string(y.item->number) + " is " + QuotedAnswer(b);
  }
  return flag;
}

}  // namespace

PairedEntry& BlockPairer::Layout::Add(const ScriptItem* item, uint64_t line) {
  if (count == store.size()) store.emplace_back();
  PairedEntry& entry = store[count++];
  entry.item = item;
  entry.lineNumber = line;
  entry.attempts.clear();
  entry.notKept = 0;
  entry.answer = {};
  entry.accepted = false;
  return entry;
}

BlockPairer::BlockPairer(const Script& script, Detail detail, Readings readings)
    : script_(script),
      everything_(detail == kEverything),
      readings_(readings == kEveryReading),
      stands_(script.items.size()) {
  for (const auto& item : script.items) {
    numberPrefixes_.push_back(item.number > 0 ? std::to_string(item.number) + std::string(kNumberMark)
                                              : std::string());
    noteLines_.push_back(item.text + std::string(kNoteEnd));
  }
}

bool BlockPairer::Stands(size_t item, std::string_view answer) {
  const std::string& list = script_.items[item].text;
  if (list.empty()) return true;
  auto& known = stands_[item];
  if (const bool* remembered = known.Find(answer)) return *remembered;
  // Code page 437's letters fold as the door folds them when it takes them;
  // a door that does not take them never writes one, so nothing else moves.
  const bool stands = MatchesValidList(std::string(answer), list, /*cp437Letters=*/true);
  if (known.size() < kRemembered) known.Add(answer, stands);
  return stands;
}

void BlockPairer::PairAs(const AnswerBlock& block, bool numbered, bool indented, bool strict,
                         Layout* layout) {
  Layout& a = *layout;
  a.numbered = numbered;
  a.indented = indented;
  a.count = a.used = a.itemsDone = 0;
  a.mismatch = a.insideEntry = a.unanswered = a.orphanUsed = a.evidence = a.indentEvidence = false;
  a.odd = a.answerLines = 0;
  a.defaultLineInOpen = false;
  const std::string_view indent = indented ? kAnswerIndent : std::string_view();
  // A line that carries another layout's number or indent: strictly, it is
  // taken as not written under this one, so that a layout without them
  // cannot swallow the lines of a block that fits no layout; loosely, it is
  // counted.
  auto foreign = [&](std::string_view line) {
    return (!numbered && LooksNumbered(line)) || (!indented && StartsWith(line, kAnswerIndent));
  };
  const auto& lines = block.lines;
  size_t at = 0;
  // The lines a long block left out: only a question's attempts or an
  // essay's lines can be among them.
  bool gapDone = block.gapLines == 0;
  auto atGap = [&] { return !gapDone && at == block.gapAt; };
  for (size_t i = 0; i < script_.items.size(); ++i) {
    const ScriptItem& item = script_.items[i];
    const std::string_view prefix = numbered ? numberPrefixes_[i] : std::string_view();
    if (atGap()) {
      a.mismatch = true;
      break;
    }
    if (at == lines.size()) {
      // The run ended right after this question's number.
      if (item.number > 0 && numbered && block.orphanPrefix == prefix) {
        a.Add(&item, 0);
        a.orphanUsed = a.evidence = a.insideEntry = true;
      }
      break;
    }
    // The run ended with this question's number held: the door ends that
    // line on its way out. A line that reads as an answer the door took is
    // read as one (an empty answer without the indent looks the same).
    if (item.number > 0 && numbered && block.orphanPrefix.empty() && at + 1 == lines.size() &&
        lines[at].text == prefix &&
        (indented || (!Traits(item.kind).manyLines &&
                      (Traits(item.kind).required || !Stands(i, ""))))) {
      a.Add(&item, lines[at].number);
      a.orphanUsed = a.evidence = a.insideEntry = true;
      ++at;
      break;
    }
    if (Traits(item.kind).writesText) {
      if (!SameShort(lines[at].text, noteLines_[i])) {
        a.mismatch = true;
        break;
      }
      a.Add(&item, lines[at].number).accepted = true;
      ++at;
      ++a.itemsDone;
      continue;
    }
    const std::string_view line = lines[at].text;
    const size_t oddBefore = a.odd;
    if (!StartsWith(line, prefix) || !StartsWith(line.substr(prefix.size()), indent) ||
        (strict && foreign(line.substr(prefix.size() + indent.size())))) {
      a.mismatch = true;
      break;
    }
    if (!strict && foreign(line.substr(prefix.size() + indent.size()))) {
      // The very number the door would have put there is more than a look.
      ++a.odd;
      if (!numbered && item.number > 0 && StartsWith(line.substr(indent.size()), numberPrefixes_[i]))
        ++a.odd;
    }
    PairedEntry& entry = a.Add(&item, lines[at].number);
    const bool required = Traits(item.kind).required;
    // The editor never lets an empty answer through a "!" question, nor a
    // longer one through any.
    auto take = [&](std::string_view attempt) {
      if (everything_) entry.attempts.push_back(attempt);
      entry.answer = attempt;
      if ((required && attempt.empty()) || attempt.size() > kLineLimit) a.mismatch = true;
    };
    auto next = [&] { return lines[at].text.substr(indent.size()); };
    a.evidence = a.indentEvidence = true;
    ++a.answerLines;
    if (Traits(item.kind).manyLines) {
      // Pieces until the empty one that ends the essay.
      std::string_view piece = line.substr(prefix.size() + indent.size());
      entry.answer = piece;  // its first piece: empty for an empty essay
      if (everything_) entry.attempts.push_back(piece);
      ++at;
      while (!piece.empty() &&
             (atGap() || (at < lines.size() && StartsWith(lines[at].text, indent)))) {
        if (atGap()) {
          gapDone = true;
          entry.notKept = block.gapLines;
          piece = kAnswerIndent;  // not the empty piece: the essay goes on
          continue;
        }
        piece = next();
        ++a.answerLines;
        if (!strict && foreign(piece)) ++a.odd;
        if (everything_) entry.attempts.push_back(piece);
        ++at;
      }
      entry.accepted = piece.empty();
      if (entry.accepted && everything_) entry.attempts.pop_back();
    } else {
      // Attempts until the validator takes one.
      a.defaultLineInOpen = LooksLikeDefaultLine(line.substr(prefix.size() + indent.size()));
      take(line.substr(prefix.size() + indent.size()));
      ++at;
      bool stands = Stands(i, entry.answer);
      while (!stands && (atGap() || (at < lines.size() && StartsWith(lines[at].text, indent) &&
                                     !(strict && foreign(lines[at].text))))) {
        if (atGap()) {
          gapDone = true;
          entry.notKept = block.gapLines;
          continue;
        }
        if (foreign(lines[at].text)) ++a.odd;
        if (LooksLikeDefaultLine(lines[at].text)) a.defaultLineInOpen = true;
        ++a.answerLines;
        take(next());
        ++at;
        stands = Stands(i, entry.answer);
      }
      entry.accepted = stands;
    }
    if (a.mismatch) break;
    if (!entry.accepted) {
      a.insideEntry = true;
      // Answers that did not stand and look like another layout's lines.
      a.unanswered = !Traits(item.kind).manyLines && a.odd > oddBefore;
      if (at < lines.size()) a.mismatch = true;
      break;
    }
    ++a.itemsDone;
  }
  a.used = at;
  if (at < lines.size() || !gapDone) a.mismatch = true;
  if (!block.orphanPrefix.empty() && !a.orphanUsed) a.mismatch = true;
}

std::string PairedEntry::EssayText() const {
  std::string text;
  for (size_t i = 0; i < attempts.size(); ++i) {
    text += attempts[i];
    if (i + 1 == attempts.size()) break;
    // A piece the wrap cut ends in a space and, with the start of the next
    // piece up to its first space, filled the 80 columns.
    const std::string_view piece = attempts[i];
    const std::string_view next = attempts[i + 1];
    bool wrapped = false;
    if (!piece.empty() && piece.back() == ' ' && piece.size() <= kEssayRow) {
      const size_t tail = kEssayRow - piece.size();
      wrapped = next.size() >= tail && next.substr(0, tail).find(' ') == std::string_view::npos;
    }
    if (!wrapped) text += '\n';
  }
  return text;
}

bool Answered(const PairedEntry& entry) {
  // An essay's answer is its first piece: it ends at its first empty one.
  if (Traits(entry.item->kind).manyLines) return !entry.answer.empty();
  return entry.item->number > 0 && entry.accepted && !entry.answer.empty();
}

const PairedEntry* PairedBlock::Question(int number) const {
  for (const auto& entry : entries)
    if (entry.item->number == number) return &entry;
  return nullptr;
}

PairedBlock BlockPairer::Pair(const AnswerBlock& block) {
  PairedBlock paired = PairLayouts(block);
  // In a shared file a run that ended with its number held leaves that
  // number on a line of its own, after the headers of runs on other nodes:
  // a block that fits only without such lines is read without them. Older
  // doors left the number without a line end, for another node's next line
  // to complete ("1. " and "1.     Y"): where that reading pairs more
  // answers that stand, the line is read apart.
  if (!paired.complete && block.hasHeader && block.gapLines == 0) {
    withoutHeld_.lines.clear();
    std::vector<AnswerLine> held, joined;
    for (const AnswerLine& line : block.lines) {
      if (IsHeldNumber(line.text)) {
        held.push_back(line);
      } else if (const size_t at = readings_ ? JoinedAt(line.text) : 0) {
        joined.push_back(line);
        withoutHeld_.lines.push_back({line.number, line.text.substr(at)});
      } else {
        withoutHeld_.lines.push_back(line);
      }
    }
    if (!joined.empty() || (!held.empty() && !paired.fits)) {
      const bool fitted = paired.fits;
      const size_t standing = Standing(paired);
      withoutHeld_.hasHeader = true;
      withoutHeld_.orphanPrefix = block.orphanPrefix;
      PairedBlock again = PairLayouts(withoutHeld_);
      if (again.fits && (!fitted || (!joined.empty() && Standing(again) > standing))) {
        paired = std::move(again);
        paired.block = &block;
        paired.flagged = true;
        if (everything_) {
          for (const AnswerLine& line : held)
            paired.flags.push_back("line " + std::to_string(line.number) + " (" +
                                   std::string(line.text) +
                                   ") is a question's number alone, left by a run on another "
                                   "node that ended there");
          for (const AnswerLine& line : joined)
            paired.flags.push_back(
                "line " + std::to_string(line.number) + " " + QuotedAnswer(line.text) +
                " joins a question's number (" + std::string(line.text.substr(0, JoinedAt(line.text))) +
                "), left by a run on another node that ended there, to a line of this run: read apart");
        }
      } else {
        // The retry paired into the same layouts, which the first reading's
        // entries point into: read the block again.
        paired = PairLayouts(block);
      }
    }
  }
  if (!block.findings.empty()) {
    paired.fits = false;
    paired.flagged = true;
    if (everything_)
      paired.flags.insert(paired.flags.begin(), block.findings.begin(), block.findings.end());
  }
  return paired;
}

PairedBlock BlockPairer::PairLayouts(const AnswerBlock& block) {
  if (!block.hasHeader) {
    PairedBlock paired;
    paired.block = &block;
    paired.fits = false;
    paired.flagged = true;
    if (!everything_) return paired;
    paired.unpaired = block.lines;
    paired.flags.push_back("lines before the file's first caller header");
    return paired;
  }
  kept_ = 0;
  // The door's default first, so that ties go to it.
  Layout* best = &layouts_[0];
  Layout* other = &layouts_[1];
  PairAs(block, true, true, true, best);
  for (auto [numbered, indented] : {std::pair{true, false}, {false, true}, {false, false}}) {
    if (!best->mismatch) break;  // every line paired: nothing fits better
    PairAs(block, numbered, indented, true, other);
    if (other->mismatch != best->mismatch ? !other->mismatch : other->used > best->used)
      std::swap(best, other);
  }
  if (!best->mismatch) {
    PairedBlock paired = Describe(block, *best);
    // A number alone says nothing of the indent.
    if (!best->indentEvidence) {
      paired.indented.reset();
      paired.indentUnseen = true;
    }
    // One answer line cannot tell a number or an indent of the door's from
    // one the caller typed: a layout that reads it otherwise leaves the
    // switch untold. The default's reading is not doubted by one that
    // differs from it only in spaces before the answers: the door's indent.
    if (best->answerLines == 1) {
      const bool byDefault = best->numbered && best->indented;
      for (auto [numbered, indented] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
        if (numbered == best->numbered && indented == best->indented) continue;
        PairAs(block, numbered, indented, false, other);
        // The number the door held, read as a typed answer, is no likelier.
        if (other->mismatch || other->insideEntry != best->insideEntry ||
            (best->orphanUsed && !other->orphanUsed))
          continue;
        if (byDefault && Compare(*best, *other) != Difference::kOther) continue;
        Doubt(*best, other, byDefault, &paired);
      }
    }
    return paired;
  }
  // No layout fits when answers that look like another layout's number or
  // indent are taken for one: take each answer as the door wrote it.
  Layout* fitting[4];
  size_t count = 0, fits = 0;
  for (auto [numbered, indented] : {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
    Layout* layout = &loose_[fits];  // a layout that does not fit leaves its place
    PairAs(block, numbered, indented, false, layout);
    if (layout->mismatch) continue;
    ++fits;
    // Rejected answers that look like another layout's lines are more
    // likely that layout's lines than a caller's tries.
    if (!layout->unanswered) fitting[count++] = layout;
  }
  // Else a reading that pairs every line, unless it takes a line of the
  // door's own default layout for a rejected answer (lines of another run).
  if (count == 0)
    for (size_t k = 0; k < fits; ++k)
      if (!loose_[k].defaultLineInOpen) fitting[count++] = &loose_[k];
  if (count == 0) return Describe(block, *best);
  const size_t candidates = count;
  // The likely layouts: those that end no entry halfway, then those that
  // take the fewest such lines.
  auto rank = [](const Layout* l) { return std::pair{l->insideEntry, l->odd}; };
  auto fewest = rank(fitting[0]);
  for (size_t k = 1; k < count; ++k) fewest = std::min(fewest, rank(fitting[k]));
  // The likely ones first, the others after them.
  count = static_cast<size_t>(
      std::stable_partition(fitting, fitting + candidates,
                            [&](const Layout* l) { return rank(l) == fewest; }) -
      fitting);
  PairedBlock paired = Describe(block, *fitting[0]);
  if (!fitting[0]->indentEvidence) {
    paired.indented.reset();
    paired.indentUnseen = true;
  }
  // Readings as likely as this one leave the switches they differ in
  // untold ("cannot tell"); so does, for one answer line, any other that
  // ends alike and gives another answer. The answers are shown as this one
  // reads them.
  for (size_t k = 1; k < candidates; ++k) {
    if (k >= count && (fitting[0]->answerLines != 1 ||
                       fitting[k]->insideEntry != fitting[0]->insideEntry ||
                       Compare(*fitting[0], *fitting[k]) == Difference::kNone))
      continue;
    Doubt(*fitting[0], fitting[k], fitting[0]->numbered && fitting[0]->indented, &paired);
  }
  return paired;
}

void BlockPairer::Doubt(const Layout& shown, Layout* other, bool byDefault, PairedBlock* paired) {
  if (other->numbered != shown.numbered) paired->numbered.reset();
  if (other->indented != shown.indented) {
    paired->indented.reset();
    paired->indentUnseen = false;
  }
  // A block the default layout reads is taken as it reads it: the door
  // writes every block so unless a switch was given.
  if (!readings_ || byDefault || SameAnswers(shown, *other)) return;
  paired->flagged = true;
  if (!everything_ || kept_ == std::size(others_)) return;
  Layout& kept = others_[kept_++];
  std::swap(kept, *other);
  const OtherReading reading{kept.numbered, kept.indented,
                             !kept.mismatch && kept.itemsDone == script_.items.size(),
                             std::span<const PairedEntry>(kept.store.data(), kept.count)};
  paired->others.push_back(reading);
  paired->flags.push_back(
      CannotTellFlag({shown.numbered, shown.indented, paired->complete, paired->entries}, reading));
}

BlockPairer::Difference BlockPairer::Compare(const Layout& a, const Layout& b) {
  if (a.count != b.count) return Difference::kOther;
  Difference d = Difference::kNone;
  for (size_t i = 0; i < a.count; ++i) {
    const PairedEntry &x = a.store[i], &y = b.store[i];
    if (x.item != y.item || x.accepted != y.accepted) return Difference::kOther;
    if (!x.accepted || x.answer == y.answer) continue;
    std::string_view p = x.answer, q = y.answer;
    while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
    while (!q.empty() && q.front() == ' ') q.remove_prefix(1);
    if (p != q) return Difference::kOther;
    d = Difference::kLeadingSpaces;
  }
  return d;
}

bool BlockPairer::SameAnswers(const Layout& a, const Layout& b) {
  const Difference d = Compare(a, b);
  if (d != Difference::kLeadingSpaces) return d == Difference::kNone;
  for (size_t i = 0; i < a.count; ++i) {
    const PairedEntry &x = a.store[i], &y = b.store[i];
    if (x.accepted && x.answer != y.answer && x.item->text.empty()) return false;
  }
  return true;
}

PairedBlock BlockPairer::Describe(const AnswerBlock& block, const Layout& best) {
  PairedBlock paired;
  paired.block = &block;
  paired.entries = std::span<const PairedEntry>(best.store.data(), best.count);
  paired.complete = !best.mismatch && best.itemsDone == script_.items.size();
  paired.endedInEssay = !best.mismatch && best.insideEntry && best.count > 0 &&
                        Traits(best.store[best.count - 1].item->kind).manyLines;
  paired.fits = !best.mismatch;
  // As the words below: one flag or more for each of these.
  // A complete block of a script without questions has nothing to tell
  // the switches by, and needs none.
  const bool untold = !best.evidence && !paired.complete;
  paired.flagged = untold || best.mismatch || best.insideEntry || !paired.complete;
  if (best.evidence) {
    paired.numbered = best.numbered;
    paired.indented = best.indented;
  }
  if (block.gapLines > 0) {
    paired.flagged = true;
    if (everything_) {
      const PairedEntry* holder = nullptr;
      for (const auto& e : paired.entries)
        if (e.notKept) holder = &e;
      paired.flags.push_back(
          "lines " + std::to_string(block.gapFirstLine) + " to " +
          std::to_string(block.gapFirstLine + block.gapLines - 1) + " are not kept (a block too long to hold)" +
          (holder ? ": read as " + std::string(Traits(holder->item->kind).manyLines ? "essay lines" : "rejected answers") +
                        " of question " + std::to_string(holder->item->number)
                  : std::string()));
    }
  }
  if (!everything_) return paired;
  if (untold) {
    paired.flags.push_back(std::string(block.lines.empty() ? "no answer lines" : "no answer line fits") +
                           ": cannot tell whether /NONUM or /NOINDENT was given");
  }
  paired.unpaired.assign(block.lines.begin() + static_cast<long>(best.used), block.lines.end());
  if (best.mismatch) {
    std::string flag = "does not fit the script";
    if (!paired.unpaired.empty())
      flag += " from line " + std::to_string(paired.unpaired.front().number);
    if (best.itemsDone < script_.items.size()) {
      const ScriptItem& expected = script_.items[best.itemsDone];
      const bool open = !paired.entries.empty() && paired.entries.back().item == &expected;
      flag += open ? ", while question " + std::to_string(expected.number) + " (" +
                         Where(expected, script_) + ") had no valid answer"
              : expected.number > 0
                  ? ", where question " + std::to_string(expected.number) + " (" +
                        Where(expected, script_) + ") was due"
                  : ", where the note of " + Where(expected, script_) + " was due";
    } else {
      flag += ": lines after its last entry";
    }
    if (!block.orphanPrefix.empty() && !best.orphanUsed)
      flag += "; it ends with the number prefix " + block.orphanPrefix + "alone";
    flag += " (the script may have changed, or another node's lines are mixed in)";
    paired.flags.push_back(flag);
  } else if (best.insideEntry) {
    const PairedEntry& last = paired.entries.back();
    paired.flags.push_back(
        last.attempts.empty()
            ? "the run ended inside question " + std::to_string(last.item->number) +
                  " (its number stands alone)"
            : "the run ended inside question " + std::to_string(last.item->number) +
                  (Traits(last.item->kind).manyLines ? " (the essay has no end)"
                                                            : " (no valid answer yet)"));
  } else if (!paired.complete) {
    const ScriptItem& next = script_.items[best.itemsDone];
    paired.flags.push_back("the run ended early, before " +
                           (next.number > 0 ? "question " + std::to_string(next.number)
                                            : std::string("the note")) +
                           " (" + Where(next, script_) + ")");
  }
  return paired;
}

}  // namespace zarvo::answers
