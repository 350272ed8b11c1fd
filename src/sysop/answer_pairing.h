// Pairs the lines of a caller's block with the script lines that wrote
// them, finding out whether the door ran with /NONUM and /NOINDENT.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sysop/answer_reader.h"
#include "sysop/script_model.h"

namespace zarvo::sysop {

struct PairedEntry {
  const ScriptItem* item = nullptr;
  uint64_t lineNumber = 0;            // its first line in the answer file
  std::vector<std::string> attempts;  // answers as typed, or an essay's pieces
  bool accepted = false;  // a question: its last attempt stood; an essay: it ended
  /// An essay's text: pieces cut by the wrap joined, others on lines.
  std::string EssayText() const;
};

struct PairedBlock {
  const AnswerBlock* block = nullptr;
  std::optional<bool> numbered;  // nothing: cannot tell
  std::optional<bool> indented;
  std::vector<PairedEntry> entries;
  std::vector<AnswerLine> unpaired;  // lines that fit no script line
  std::vector<std::string> flags;    // what does not fit, in words
  bool complete = false;             // every script entry is there
  bool fits = true;  // false: lines that fit no script line, or no header
  /// The entry of question `number`, or null.
  const PairedEntry* Question(int number) const;
};

/// Pairs the block with the script. A block that does not fit is paired as
/// far as it fits; the rest is left unpaired and flagged.
PairedBlock PairBlock(const AnswerBlock& block, const Script& script);

}  // namespace zarvo::sysop
