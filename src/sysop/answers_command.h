// SPDX-License-Identifier: MIT
// `zarvo-sysop answers`: reads answer files block by block, merges them in
// header date and time order, pairs each block with the script and prints.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/answer_layout.h"

namespace zarvo::sysop {

struct AnswersOptions {
  std::string script = kScriptName;
  std::vector<std::string> files;
  std::string output = "listing";  // the name of a row of AnswerOutputKinds()
  std::optional<std::string> since, until;  // yyyy-mm-dd, inclusive
  std::optional<std::string> user;          // compared by NameMatches
  std::optional<std::string> board;         // a board's address, in a network answer file
  /// Registers to check the blocks against: a complete block needs a
  /// record, a record a complete block.
  std::vector<std::string> registers;
  /// Threads that read a large file in pieces: 0 as many as the CPUs the
  /// program may run on, 1 reads it whole.
  unsigned jobs = 0;
  /// How much of the files a piece reads, and from what size on they are
  /// read in pieces.
  uint64_t pieceBytes = 2 << 20, piecesFrom = 8 << 20;
  /// When set, counts the pieces read on threads.
  size_t* piecesRead = nullptr;
};

/// True when `typed` (a --user value) names the caller `name` (the bytes of
/// a header or a register record): by the bytes or as the listing shows
/// them, letters in any case (a to z and the pairs of code page 437).
bool NameMatches(std::string_view typed, std::string_view name);

/// Exit status: 0 when every block fits the script (runs that ended early
/// included), 1 when some lines fit no script line, 2 when the script or an
/// answer file cannot be read.
int RunAnswers(const AnswersOptions& options, std::ostream& out, std::ostream& err);

/// `zarvo-sysop report --html FILE`: the answers as one HTML page, written
/// whole under a temporary name and then renamed to `page`. Exit status as
/// RunAnswers; 2 also when the page cannot be written.
int RunReport(const AnswersOptions& options, const std::string& page, std::ostream& err);

}  // namespace zarvo::sysop
