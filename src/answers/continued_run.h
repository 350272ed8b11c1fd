// SPDX-License-Identifier: MIT
// A run that a dropped line cut into blocks: the first block and the blocks
// that continue it, read as the one run the caller answered, and the place
// where the door takes up a run that is still unfinished.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "answers/answer_pairing.h"
#include "answers/answer_reader.h"

namespace zarvo::answers {

class ContinuedRun {
 public:
  /// Starts a run with `block`, copied.
  void Start(const AnswerBlock& block);
  /// True when `block` continues the run's last part: the same caller, and
  /// its continuation line names that part's header.
  bool Continues(const AnswerBlock& block) const;
  /// Adds a block that Continues the run: each earlier part counts up to
  /// its last finished entry, as the door asked the rest again. False
  /// (nothing added) for a part too long to hold whole.
  bool Add(const AnswerBlock& block, BlockPairer& pairer);
  bool empty() const { return joined_.parts.empty(); }
  const std::vector<RunPart>& parts() const { return joined_.parts; }
  /// The parts as one block, its lines those that count; valid until the
  /// next Start or Add.
  const AnswerBlock& joined() const { return joined_; }

 private:
  void Append(const AnswerBlock& block);
  std::deque<std::string> texts_;  // the lines' bytes, which `joined_` views
  AnswerBlock joined_;
};

/// The headers ("mm-dd-yyyy hh:mm:ss") that the continuation lines of the
/// file at `path` name, found in one quick pass over its bytes (none for a
/// file that is not a regular one); a failure when it cannot be read. A
/// file of several `rangeBytes` is looked through in as many ranges, on up
/// to `threads` threads.
Status ContinuedStamps(const std::string& path, std::set<std::string>* stamps,
                       unsigned threads = 1, uint64_t rangeBytes = 16 << 20);

/// Where a caller's unfinished run may be taken up.
struct ResumeQuery {
  std::string script, answers;  // the files the run would play and write
  std::string userName;         // compared byte for byte
  std::string date, time;       // now, as the door writes them
  int days = 7;                 // a run this old or older is not offered
};

struct ResumePoint {
  std::string date, time;    // the header of the run's last part
  uint64_t scriptLines = 0;  // script lines played to its last finished entry
  uint64_t questions = 0;    // numbered questions among them
};

/// *point set when the caller's latest run is unfinished, was not stopped
/// by the sysop, pairs with the script, is younger than `days` and has a
/// finished entry to go on after; left empty otherwise. A failure when a
/// file cannot be read (a missing answer file is none).
Status FindResumePoint(const ResumeQuery& query, std::optional<ResumePoint>* point);

/// A caller's latest run, unfinished and not stopped by the sysop.
struct UnfinishedRun {
  std::string userName;
  std::string date, time;  // the header of its last part
  uint64_t headerLine = 0;  // of its last part
  bool fits = true;         // it pairs with the script
};

/// Every caller's latest run in `answers` that a resume would look at; a
/// failure when the file cannot be read.
Status UnfinishedRuns(const Script& script, const std::string& answers,
                      std::vector<UnfinishedRun>* runs);

/// Seconds from the first stamp to the second (door dates and times);
/// nothing when either is not one.
std::optional<int64_t> SecondsBetween(const std::string& date1, const std::string& time1,
                                      const std::string& date2, const std::string& time2);

}  // namespace zarvo::answers
