// SPDX-License-Identifier: MIT
// What a run is told at start-up and never changes: the command tail, the
// answer indent, the start time and the drop file's values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/caller_screen.h"
#include "format/answer_layout.h"
#include "format/caller_description.h"

namespace zarvo {

/// The drop file's values, as the door uses them.
struct DropInfo : CallerDescription {
  int32_t deadline = 0;  // seconds since midnight of the start day
  int node = 0;          // the node number the drop file gives, or 0
  /// How the remote line was chosen, for the sysop: "standard input and
  /// output: DOOR32.SYS line 2 is -1". Empty where the file leaves no choice.
  std::string lineChoice;
  /// What the sysop should hear of the file where the door goes on all the
  /// same: "SFDOORS.DAT line 7: not a number of minutes: x (taken as 0 minutes)".
  std::vector<std::string> findings;
};

/// The command tail's switches. Each counts wherever its name occurs in
/// the tail, in any case: "/ONCE" holds "/O", "/DEBUG" holds "/D".
struct Switches {
  bool noNumbers = false;  // /NONUM: answers without question numbers
  bool noIndent = false;   // /NOINDENT: answer lines without the indent
  bool onceOnly = false;   // /O: a caller answers once
  bool onceADay = false;   // /D: a caller answers once a day
  bool results = false;    // /RESULTS: the results are shown after the run
};

/// What the sysop lets callers see and do beyond the questionnaire itself;
/// all off unless set.
struct CallerFeatures {
  bool resume = false;  // ZARVO_RESUME: an unfinished run may be taken up
  int resumeDays = 7;   // ZARVO_RESUME_DAYS: ... when younger than this
  enum class Results { kUnset, kAfter, kNever };
  Results results = Results::kUnset;  // ZARVO_RESULTS
  /// ZARVO_RESULTS_FROM: the answer files the results read, names or
  /// patterns; empty: the run's own answer file.
  std::vector<std::string> resultsFrom;
  int resultsSeconds = 5;  // ZARVO_RESULTS_SECONDS: the longest the reading may take
};

struct RunFacts {
  std::string commandTail;  // upper-cased
  Switches switches;
  std::string answerIndent = "    ";
  int32_t startTime = 0;
  DropInfo dropInfo;
  int node = 0;                         // the node number, 0 when none is known
  std::string answerPath = kAnswerFileName;  // the answer file, as ZARVO_ANSWERS names it
  int64_t maxAnswerBytes = kDefaultMaxAnswerBytes;  // the most one run may add to it
  CallerScreen screen;  // the caller's terminal as the settings give it
  CallerFeatures features;

  /// True when the results are shown after a completed run.
  bool ShowsResults() const {
    return features.results != CallerFeatures::Results::kNever &&
           (features.results == CallerFeatures::Results::kAfter || switches.results);
  }

  /// True when the command tail holds `name` anywhere, in any case.
  bool HasSwitch(std::string_view name) const;
  bool LocalMode() const { return dropInfo.localMode; }
};

/// What the command tail tells a run: the tail in capitals, its switches
/// and the answer indent they leave.
RunFacts CommandTailFacts(std::string commandTail);

}  // namespace zarvo
