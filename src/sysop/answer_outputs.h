// SPDX-License-Identifier: MIT
// What `zarvo-sysop answers` prints: the listing, the summary, CSV, JSON.
#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>
#include <vector>

#include "answers/answer_pairing.h"
#include "answers/script_model.h"

namespace zarvo::sysop {

/// Takes the paired blocks one at a time, in the order they are printed.
class AnswerOutput {
 public:
  virtual ~AnswerOutput() = default;
  /// What of a block it reads: kAnswersOnly when it needs no attempts,
  /// unpaired lines nor the flags' words.
  virtual answers::BlockPairer::Detail Detail() const { return answers::BlockPairer::kEverything; }
  virtual void Add(const answers::PairedBlock& block) = 0;
  /// After the last block.
  virtual void Finish() {}
  /// An output of the same kind for a piece of the blocks read on a thread
  /// of its own: it writes to `out` only what its blocks add (Finish makes
  /// it write all), for Join to take in; null when the output is made in
  /// one piece only.
  virtual std::unique_ptr<AnswerOutput> Piece(std::ostream& out) const {
    (void)out;
    return nullptr;
  }
  /// Takes in a piece made by Piece, whose blocks come after those added so
  /// far: `bytes` are what it wrote.
  virtual void Join(AnswerOutput& piece, std::string_view bytes) {
    (void)piece;
    (void)bytes;
  }
};

struct ScreenStyle {
  bool utf8 = false;    // code page 437 shown as UTF-8
  bool blocks = false;  // bars of block characters (a UTF-8 terminal), else of #
  bool colour = false;  // ANSI colour
  /// A network answer file is read: the outputs that lay out their columns
  /// before the first block give each block's board columns of its own.
  bool boards = false;
};

std::unique_ptr<AnswerOutput> MakeListing(const answers::Script& script, const ScreenStyle& style,
                                          std::ostream& out);
std::unique_ptr<AnswerOutput> MakeSummary(const answers::Script& script, const ScreenStyle& style,
                                          std::ostream& out);
std::unique_ptr<AnswerOutput> MakeCsv(const answers::Script& script, std::ostream& out,
                                      bool boards = false);
std::unique_ptr<AnswerOutput> MakeJson(const answers::Script& script, std::ostream& out);
std::unique_ptr<AnswerOutput> MakeHtml(const answers::Script& script, std::ostream& out);

/// A row of the outputs' table: its name, the command and option that ask
/// for it (an empty option: the command's own output when no other is
/// asked for), the option's help and the writer.
struct AnswerOutputKind {
  const char* name;
  const char* command;
  const char* option;
  const char* help;
  std::unique_ptr<AnswerOutput> (*make)(const answers::Script& script, const ScreenStyle& style,
                                        std::ostream& out);
};

/// Every output of `answers` and `report`, in the order --help lists them.
const std::vector<AnswerOutputKind>& AnswerOutputKinds();

/// The answer file's path as a block names it, with its line.
std::string BlockPlace(const answers::PairedBlock& block);

}  // namespace zarvo::sysop
