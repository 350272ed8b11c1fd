// SPDX-License-Identifier: MIT
#include "answers/tally.h"

#include <glob.h>

#include <algorithm>
#include <map>
#include <set>

#include "answers/continued_run.h"
#include "answers/dates.h"
#include "answers/script_model.h"
#include "format/text_case.h"

namespace zarvo::answers {

namespace {
// Counts how often each answer was given to each question. TallyLatestRuns reads all the files
// first and keeps one set of answers per caller, that of the latest completed run; only then do
// they reach the tally of their question. Answers are counted as typed in a table of limited size,
// and Rows later folds them, trimmed and in upper case, into the sorted counts. ResultsText runs
// the whole path and writes tab-separated lines.
constexpr size_t kTypedKept = 4096;  // answers counted as typed, per question

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

// Each answer raises answered_, but only a listed one is counted by its text. "y" and " Y" are two
// entries in typed_ until Count makes both "Y"; once the table holds 4096 spellings, a new one
// goes through Count at once.
void QuestionTally::Add(std::string_view answer, bool listed) {
  ++answered_;
  if (!listed) return;
  if (uint64_t* count = typed_.Find(answer)) ++*count;
  else if (typed_.size() < kTypedKept) typed_.Add(answer, 1);
  else Count(answer, 1);
}

void QuestionTally::AddCount(const std::string& answer, uint64_t count, bool listed) {
  answered_ += count;
  if (listed) Count(answer, count);
}

void QuestionTally::Add(const QuestionTally& other) {
  answered_ += other.answered_;
  other.typed_.ForEach([&](std::string_view answer, uint64_t count) {
    if (uint64_t* kept = typed_.Find(answer)) *kept += count;
    else if (typed_.size() < kTypedKept) typed_.Add(answer, count);
    else Count(answer, count);
  });
  for (const auto& [answer, count] : other.counts_) counts_[answer] += count;
}

void QuestionTally::Count(std::string_view answer, uint64_t count) {
  std::string key(Trim(answer));
  UpperCaseInPlace(&key);
  counts_[key] += count;
}

std::vector<std::pair<std::string, uint64_t>> QuestionTally::Rows(const std::string& validList,
                                                                  bool everyListed) {
  // The table is emptied after it is folded in, so a second call does not count the same answers
  // twice.
  typed_.ForEach([&](std::string_view answer, uint64_t count) { Count(answer, count); });
  typed_ = TextTable<uint64_t>();
  // The outer spaces let a response be found as a whole word and give the loop below a space after
  // the last one: "y n" becomes " Y N ".
  std::string padded = " ";
  padded += UpperCase(validList);
  padded += ' ';
  if (everyListed) {
    for (size_t at = 0; at < padded.size();) {
      const size_t end = padded.find(' ', at);
      if (end > at) counts_.try_emplace(padded.substr(at, end - at), 0);
      at = end + 1;
    }
  }
  std::vector<std::pair<std::string, uint64_t>> rows(counts_.begin(), counts_.end());
  std::sort(rows.begin(), rows.end());
  // Listed answers come first, in list order: in " Y N ", Y is at 0 and N at 2. NO and MAYBE both
  // get npos and follow, the shorter first; full ties keep the alphabetical order of the first
  // sort.
  auto place = [&](const std::string& answer) {
    return std::pair{padded.find(" " + answer + " "), answer.size()};
  };
  std::stable_sort(rows.begin(), rows.end(),
                   [&](const auto& a, const auto& b) { return place(a.first) < place(b.first); });
  return rows;
}

AnswerTally::AnswerTally(const Script& script) : AnswerTally(script.Questions()) {}

// The tally holds pointers to the script's items, so the script must outlive it with its items
// unchanged.
AnswerTally::AnswerTally(std::vector<const ScriptItem*> questions)
    : questions_(std::move(questions)), tallies_(questions_.size()) {}

void AnswerTally::Add(const AnswerTally& other) {
  for (size_t i = 0; i < tallies_.size(); ++i) tallies_[i].Add(other.tallies_[i]);
}

void AnswerTally::Add(const PairedBlock& b) {
  for (const auto& entry : b.entries) {
    if (!Answered(entry)) continue;
    const bool listed = !Traits(entry.item->kind).manyLines && !entry.item->text.empty();
    tallies_[static_cast<size_t>(entry.item->number - 1)].Add(entry.answer, listed);
  }
}

// A plain name is kept even if no such file exists, so opening it reports the failure; a pattern
// that matches nothing adds nothing. Names are compared as text, so one matched by two patterns is
// read once.
std::vector<std::string> ExpandAnswerFiles(const std::vector<std::string>& patterns) {
  std::vector<std::string> files;
  std::set<std::string> seen;
  for (const std::string& pattern : patterns) {
    if (pattern.find_first_of("*?[") == std::string::npos) {
      if (seen.insert(pattern).second) files.push_back(pattern);
      continue;
    }
    glob_t found{};
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
      for (size_t i = 0; i < found.gl_pathc; ++i)
        if (seen.insert(found.gl_pathv[i]).second) files.push_back(found.gl_pathv[i]);
    globfree(&found);
  }
  return files;
}

Status TallyLatestRuns(const Script& script, const std::vector<std::string>& files,
                       AnswerTally* tally, uint64_t* callers) {
  std::string why;
  // Per caller: the answers of the latest completed run, and when.
  struct Latest {
    uint64_t stamp = 0;
    std::vector<std::pair<size_t, std::string>> answers;  // question, answer as typed
  };
  std::map<std::string, Latest> latest;
  BlockPairer pairer(script, BlockPairer::kAnswersOnly);
  for (const std::string& file : files) {
    AnswerReader reader(file);
    if (!reader.Open(&why)) return Status::Fail(why);
    std::map<std::string, ContinuedRun> open;  // unfinished runs, by caller
    AnswerBlock block;
    bool afterEssay = false;
    for (;;) {
      const AnswerReader::Result r = reader.Next(&block, &why);
      if (r == AnswerReader::kError) return Status::Fail(why);
      if (r == AnswerReader::kEnd) break;
      if (!block.hasHeader) continue;
      // Taken before afterEssay is set anew below: it tells whether the previous block ended in an
      // essay whose text could have held this header.
      const bool doubted = afterEssay;
      // In a network answer file a caller is a name at a board.
      const std::string caller =
          block.hasOrigin ? block.origin.address + '\n' + block.userName : block.userName;
      ContinuedRun& run = open[caller];
      if (!(run.Continues(block) && run.Add(block, pairer))) run.Start(block);
      const PairedBlock paired = pairer.Pair(run.joined());
      // Only a run without the indent can have typed a header in its essay.
      // A block that ends with its origin line is closed by it.
      afterEssay = paired.endedInEssay && paired.indented != true && !block.hasOrigin;
      // A continuation whose earlier part is missing is not a run of its own.
      const bool whole = run.joined().continuedDate.empty();
      if (doubted || !paired.fits || !whole) {
        open.erase(caller);
        continue;
      }
      // An unfinished run stays in the map, so that a later block of the same caller in this file
      // can continue it.
      if (!paired.complete) continue;
      const RunPart& last = run.parts().back();
      const uint64_t stamp = StampNumber(last.date, last.time);
      Latest& l = latest[caller];
      // With equal stamps the run read later wins. Its answers replace the old ones as a whole, so
      // two runs are never mixed.
      if (stamp >= l.stamp) {
        l.stamp = stamp;
        l.answers.clear();
        for (const auto& entry : paired.entries)
          if (Answered(entry))
            l.answers.emplace_back(static_cast<size_t>(entry.item->number - 1), entry.answer);
      }
      open.erase(caller);
    }
  }
  // Reached only when every file was read: after a failure neither *callers nor the tally has
  // changed.
  if (callers) *callers = latest.size();
  for (const auto& [name, l] : latest)
    for (const auto& [question, answer] : l.answers) {
      const ScriptItem& item = *tally->questions()[question];
      tally->question(question).Add(answer, !Traits(item.kind).manyLines && !item.text.empty());
    }
  return Status::Ok();
}

}  // namespace zarvo::answers

namespace zarvo::answers {

Status ResultsText(const std::string& scriptPath, const std::vector<std::string>& files,
                   std::string* text) {
  Script script;
  if (Status s = ReadScript(scriptPath, &script); !s.ok) return s;
  AnswerTally tally(script);
  uint64_t callers = 0;
  if (Status s = TallyLatestRuns(script, files, &tally, &callers); !s.ok) return s;
  *text = "C\t" + std::to_string(callers) + "\n";
  for (size_t i = 0; i < tally.questions().size(); ++i) {
    const ScriptItem& q = *tally.questions()[i];
    // Essays and questions without a response list get no lines, so the numbers after Q can have
    // gaps.
    if (Traits(q.kind).manyLines || q.text.empty()) continue;
    QuestionTally& t = tally.question(i);
    *text += "Q\t" + std::to_string(q.number) + "\t" + std::to_string(t.answered()) + "\t" +
             q.question + "\n";
    // Responses nobody gave are written with 0, and the counts add up to the answered number in
    // the Q line.
    for (const auto& [answer, count] : t.Rows(q.text, true))
      *text += "R\t" + std::to_string(count) + "\t" + answer + "\n";
  }
  return Status::Ok();
}

}  // namespace zarvo::answers
