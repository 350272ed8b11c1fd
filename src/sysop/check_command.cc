// SPDX-License-Identifier: MIT
#include "sysop/check_command.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "core/caller_screen.h"
#include "sysop/preview.h"
#include "sysop/script_check.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

namespace {

/// The rules of the node's settings (ZARVO_SCREEN, ZARVO_LETTERS), as the
/// door reads them; false with the report for a value the door refuses.
bool NodeRules(const CheckOptions& o, CheckRules* rules, std::ostream& err) {
  CallerScreen screen;
  if (const char* value = std::getenv("ZARVO_SCREEN"); value && *value) {
    std::string why;
    if (!ParseScreenSetting(value, &screen, &why)) {
      err << "zarvo-sysop: ZARVO_SCREEN=" << value << ": " << why << '\n';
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

}  // namespace

int RunCheck(const CheckOptions& o, std::ostream& out, std::ostream& err) {
  CheckRules rules;
  if (!NodeRules(o, &rules, err)) return 2;
  Script script;
  std::string error;
  if (!ReadScript(o.script, &script, &error)) {
    err << "zarvo-sysop: " << error << '\n';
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
  const size_t questions = script.Questions().size();
  out << o.script << ": " << script.lines.size() << (script.lines.size() == 1 ? " line, " : " lines, ")
      << questions << (questions == 1 ? " question, " : " questions, ");
  if (findings.empty()) out << "no findings\n";
  else out << findings.size() << (findings.size() == 1 ? " finding\n" : " findings\n");
  return findings.empty() ? 0 : 1;
}

}  // namespace zarvo::sysop
