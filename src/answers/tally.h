// SPDX-License-Identifier: MIT
// The accepted answers to a script's questions, counted: what the sysop's
// summary and the results shown to callers both tell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "answers/answer_pairing.h"
#include "answers/text_table.h"
#include "core/status.h"

namespace zarvo::answers {

/// The answers to one question.
class QuestionTally {
 public:
  /// Counts one caller who answered; `answer` (as typed) is tallied too
  /// when `listed` (a question with a list of valid responses).
  void Add(std::string_view answer, bool listed);
  /// Adds `count` answers `answer` (trimmed, in capitals) and as many
  /// callers who answered.
  void AddCount(const std::string& answer, uint64_t count, bool listed);
  /// Adds what `other` counted.
  void Add(const QuestionTally& other);
  uint64_t answered() const { return answered_; }
  /// The answers trimmed, in capitals, with their counts: in the order of
  /// `validList`, answers it does not name after them. With `everyListed`,
  /// each answer of the list has a row, those nobody gave with 0.
  std::vector<std::pair<std::string, uint64_t>> Rows(const std::string& validList,
                                                     bool everyListed = false);

 private:
  void Count(std::string_view answer, uint64_t count);
  uint64_t answered_ = 0;
  // Accepted answers as typed: far fewer distinct ones than answers, so
  // each is trimmed and put in capitals once, when the rows are made.
  TextTable<uint64_t> typed_;
  std::unordered_map<std::string, uint64_t> counts_;  // trimmed, in capitals
};

/// Every question of a script.
class AnswerTally {
 public:
  explicit AnswerTally(const Script& script);
  explicit AnswerTally(std::vector<const ScriptItem*> questions);
  /// Counts the block's answered entries.
  void Add(const PairedBlock& block);
  /// Adds what `other`, a tally of the same questions, counted.
  void Add(const AnswerTally& other);
  const std::vector<const ScriptItem*>& questions() const { return questions_; }
  QuestionTally& question(size_t i) { return tallies_[i]; }

 private:
  std::vector<const ScriptItem*> questions_;
  std::vector<QuestionTally> tallies_;
};

/// The answer files that `patterns` name (glob patterns; a name without
/// one stands for itself), in order, each once.
std::vector<std::string> ExpandAnswerFiles(const std::vector<std::string>& patterns);

/// Counts each caller's latest completed run once over `files`: a run
/// continued in later blocks counts as one, complete when its last part
/// is; a block that fits no script line, holds lines the door cannot have
/// written, or follows a run that ended inside an essay written without
/// the indent (its header may be that caller's typing) is not counted. Fails when a file
/// cannot be read.
Status TallyLatestRuns(const Script& script, const std::vector<std::string>& files,
                       AnswerTally* tally, uint64_t* callers = nullptr);

}  // namespace zarvo::answers

namespace zarvo::answers {

/// The results for callers as text for the door to show: a line "C",
/// tab, the callers counted; then per question with a list of valid
/// responses a line "Q", its number, the callers who answered it and its
/// text, and a line "R", the count and the answer for each listed answer
/// (and any other answer given), all fields split by tabs. A failure when
/// a file cannot be read.
Status ResultsText(const std::string& scriptPath, const std::vector<std::string>& files,
                   std::string* text);

}  // namespace zarvo::answers
