// SPDX-License-Identifier: MIT
#include "sysop/check_command.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>

#include "answers/continued_run.h"
#include "core/caller_screen.h"
#include "format/answer_layout.h"
#include "posix/settings.h"
#include "sysop/preview.h"
#include "sysop/script_check.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

using answers::ReadScript;
using answers::Script;
using answers::SecondsBetween;
using answers::UnfinishedRun;
using answers::UnfinishedRuns;

namespace {

/// The rules of the node's settings (ZARVO_SCREEN, ZARVO_LETTERS), as the
/// door reads them; false with the report for a value the door refuses.
bool NodeRules(const CheckOptions& o, CheckRules* rules, std::ostream& err) {
  CallerScreen screen;
  if (const char* value = std::getenv("ZARVO_SCREEN"); value && *value) {
    if (const Status s = ParseScreenSetting(value, &screen); !s.ok) {
      err << "zarvo-sysop: ZARVO_SCREEN=" << value << ": " << s.message << '\n';
      return false;
    }
  }
  if (const char* value = std::getenv("ZARVO_LETTERS"); value && *value) {
    const auto letters = ParseLettersSetting(value);
    if (!letters) {
      err << "zarvo-sysop: ZARVO_LETTERS=" << value << ": not cp437 or ascii\n";
      return false;
    }
    rules->cp437Letters = *letters;
  }
  rules->width = o.width ? o.width : static_cast<size_t>(screen.Columns());
  rules->height = static_cast<size_t>(screen.height);
  return true;
}

/// With ZARVO_RESUME on, as the door reads it: the unfinished runs of the
/// answer file (ZARVO_ANSWERS, else ZARVO.ANS) that a caller would be
/// offered, were it not for a script that changed since they were written.
void ResumeWarnings(const Script& script, std::ostream& out) {
  const char* resume = std::getenv("ZARVO_RESUME");
  if (!resume || !ParseOnOff(resume).value_or(false)) return;
  int days = 7;
  if (const char* d = std::getenv("ZARVO_RESUME_DAYS"); d && *d) days = std::atoi(d);
  std::string answers = kAnswerFileName;
  // A file per node is named with %N: each node's is checked by its own name.
  if (const char* a = std::getenv("ZARVO_ANSWERS"); a && *a && !std::strchr(a, '%')) answers = a;
  std::vector<UnfinishedRun> runs;
  if (!UnfinishedRuns(script, answers, &runs).ok) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16], time[16];
  std::strftime(date, sizeof date, "%m-%d-%Y", &local);
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  for (const UnfinishedRun& run : runs) {
    const auto age = SecondsBetween(run.date, run.time, date, time);
    if (run.fits || !age || *age < 0 || *age >= int64_t{days} * 86400) continue;
    out << answers << ':' << run.headerLine << ": warning: the unfinished run of "
        << ShownName(run.userName, LocaleIsUtf8()) << " (" << run.date << ' ' << run.time
        << ") no longer fits the script, which changed since: it is not offered to go on\n";
  }
}

}  // namespace

int RunCheck(const CheckOptions& o, std::ostream& out, std::ostream& err) {
  CheckRules rules;
  if (!NodeRules(o, &rules, err)) return 2;
  Script script;
  std::string error;
  if (const Status s = ReadScript(o.script, &script); !s.ok) {
    err << "zarvo-sysop: " << s.message << '\n';
    return 2;
  }
  if (o.preview) {
    const std::string flag = !o.graphicsFlag.empty() ? o.graphicsFlag : o.graphics ? "TRUE" : "FALSE";
    const PreviewOptions preview{flag, rules.width, LocaleIsUtf8()};
    const PreviewPlay play = PlayForPreview(o.script, preview);
    if (!play.failure.empty()) {
      err << "zarvo-sysop: " << o.script << ": cannot read the question script: " << play.failure
          << '\n';
      return 2;
    }
    ShowPreview(play, preview, out);
    return 0;
  }
  std::vector<Finding> findings = CheckScript(script, rules);
  std::vector<Finding> shown = findings;
  if (o.verbose) {
    const std::vector<Finding> lists = DescribeLists(script, rules);
    shown.insert(shown.end(), lists.begin(), lists.end());
    std::stable_sort(shown.begin(), shown.end(), [](const Finding& a, const Finding& b) {
      return a.lineNumber < b.lineNumber;
    });
  }
  for (const auto& f : shown) {
    out << o.script;
    if (f.lineNumber > 0) out << ':' << f.lineNumber;
    out << ": " << f.message << '\n';
  }
  ResumeWarnings(script, out);
  const size_t questions = script.Questions().size();
  out << o.script << ": " << script.lines.size() << (script.lines.size() == 1 ? " line, " : " lines, ")
      << questions << (questions == 1 ? " question, " : " questions, ");
  if (findings.empty()) out << "no findings\n";
  else out << findings.size() << (findings.size() == 1 ? " finding\n" : " findings\n");
  return findings.empty() ? 0 : 1;
}

}  // namespace zarvo::sysop
