// SPDX-License-Identifier: MIT
// Pairs the lines of a caller's block with the script lines that wrote
// them, finding out whether the door ran with /NONUM and /NOINDENT.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answers/answer_reader.h"
#include "answers/script_model.h"
#include "answers/text_table.h"

namespace zarvo::answers {

struct PairedEntry {
  const ScriptItem* item = nullptr;
  uint64_t lineNumber = 0;  // its first line in the answer file; 0: none
  /// Answers as typed, or an essay's pieces: views into the block's lines;
  /// left empty by a pairer that keeps answers only.
  std::vector<std::string_view> attempts;
  /// Attempts or essay lines of a block too long to hold, left out of
  /// `attempts` after the first ones.
  uint64_t notKept = 0;
  /// A question's last answer as typed (its accepted one when `accepted`).
  std::string_view answer;
  bool accepted = false;  // a question: its last attempt stood; an essay: it ended
  /// An essay's text: pieces cut by the wrap joined, others on lines.
  std::string EssayText() const;
};

/// What every count of answers means by "answered": a question whose answer
/// the door accepted, not an empty one (a free question's Enter alone), or
/// an essay with text, ended or not. Summary, report page, CSV and the callers'
/// results all count with this.
bool Answered(const PairedEntry& entry);

/// Another way the door may have written a block, which pairs every line
/// as well as the one shown and gives other answers.
struct OtherReading {
  bool numbered = true, indented = true;
  bool complete = false;
  std::span<const PairedEntry> entries;  // held by the pairer
};

struct PairedBlock {
  const AnswerBlock* block = nullptr;
  std::optional<bool> numbered;  // nothing: cannot tell
  std::optional<bool> indented;
  /// No answer line shows the indent (a number alone): nothing hints at
  /// /NOINDENT either way.
  bool indentUnseen = false;
  std::span<const PairedEntry> entries;  // held by the pairer
  std::vector<AnswerLine> unpaired;  // lines that fit no script line
  std::vector<std::string> flags;    // what does not fit, in words
  /// Readings as likely as this one whose answers differ ("cannot tell"),
  /// kept by a pairer that keeps every reading.
  std::vector<OtherReading> others;
  bool flagged = false;  // there are flags (their words left out when answers only)
  bool complete = false;             // every script entry is there
  /// The run ended inside an essay: a header after it may be typed text.
  bool endedInEssay = false;
  bool fits = true;  // false: lines that fit no script line, or no header
  /// The entry of question `number`, or null.
  const PairedEntry* Question(int number) const;
};

/// Pairs blocks with one script; keeps what every block needs alike.
class BlockPairer {
 public:
  /// kAnswersOnly leaves out the attempts, the unpaired lines and the flags'
  /// words: a block is paired, complete, fits and is flagged all the same.
  enum Detail { kEverything, kAnswersOnly };
  /// kEveryReading: a block that two readings pair alike with other answers
  /// is flagged "cannot tell" and keeps the other reading beside the one
  /// shown, and a held number another node's line completed is read apart;
  /// kOneReading (the door's own readings) leaves the switches untold only.
  enum Readings { kOneReading, kEveryReading };
  explicit BlockPairer(const Script& script, Detail detail = kEverything,
                       Readings readings = kOneReading);
  /// A block that does not fit is paired as far as it fits; the rest is
  /// left unpaired and flagged. The result refers to the block's lines and
  /// to entries the pairer keeps until its next Pair.
  PairedBlock Pair(const AnswerBlock& block);

 private:
  /// One way the block may have been written, paired; its entries are kept
  /// from block to block so that their buffers are reused.
  struct Layout {
    bool numbered = true, indented = true;
    std::vector<PairedEntry> store;
    size_t count = 0;          // entries of this block in `store`
    size_t used = 0;           // lines paired
    bool mismatch = false;     // a line fits no script line
    size_t itemsDone = 0;      // script entries complete
    bool insideEntry = false;  // the block ended inside the last entry
    bool unanswered = false;   // ... a question, after answers that did not stand, some
                               // shaped like another layout's lines
    bool defaultLineInOpen = false;  // ... one of them a line the default layout writes
    size_t odd = 0;            // lines paired that look like another layout's
    size_t answerLines = 0;    // lines paired as answers or essay lines
    bool orphanUsed = false;
    bool evidence = false;     // at least one line of a question was paired
    bool indentEvidence = false;  // ... an answer line, not a number alone
    /// A new entry at the end, for `item` from line `line`.
    PairedEntry& Add(const ScriptItem* item, uint64_t line);
  };
  PairedBlock PairLayouts(const AnswerBlock& block);
  /// How two readings' answers differ: not at all, only in spaces before
  /// them, or otherwise.
  enum class Difference { kNone, kLeadingSpaces, kOther };
  static Difference Compare(const Layout& a, const Layout& b);
  /// True when the readings give the sysop the same answers: alike, or a
  /// list's answers apart only in spaces before them (the list takes both).
  static bool SameAnswers(const Layout& a, const Layout& b);
  /// `strict`: a line that looks like another layout's number or indent
  /// does not fit this one.
  void PairAs(const AnswerBlock& block, bool numbered, bool indented, bool strict, Layout* a);
  /// The block as the layout paired it, with what does not fit in words.
  PairedBlock Describe(const AnswerBlock& block, const Layout& best);
  /// `other`, as likely as `shown`, leaves untold the switches they differ
  /// in; where its answers differ too, it is kept beside it and said.
  void Doubt(const Layout& shown, Layout* other, bool byDefault, PairedBlock* paired);
  /// The door's validator, remembered for answers seen before.
  bool Stands(size_t item, std::string_view answer);

  const Script& script_;
  const bool everything_;
  const bool readings_;
  std::vector<std::string> numberPrefixes_;  // per item: "N. ", or "" for a note
  std::vector<std::string> noteLines_;       // per item: the note's line
  std::vector<TextTable<bool>> stands_;
  AnswerBlock withoutHeld_;  // a block read without other runs' held numbers
  Layout layouts_[2];  // the best so far and the one being tried
  Layout loose_[4];    // every layout, read as loosely as the door writes
  Layout others_[3];   // readings kept beside the one shown
  size_t kept_ = 0;    // of them, for this block
};

}  // namespace zarvo::answers
