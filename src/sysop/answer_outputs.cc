// SPDX-License-Identifier: MIT
#include "sysop/answer_outputs.h"

namespace zarvo::sysop {

using answers::Script;

const std::vector<AnswerOutputKind>& AnswerOutputKinds() {
  static const std::vector<AnswerOutputKind> kinds = {
      {"listing", "answers", "", "",
       [](const Script& script, const ScreenStyle& style, std::ostream& out) {
         return MakeListing(script, style, out);
       }},
      {"summary", "answers", "--summary",
       "runs and distinct callers; per question: how many callers gave an answer with text, and "
       "a tally of the accepted answers with bars",
       [](const Script& script, const ScreenStyle& style, std::ostream& out) {
         return MakeSummary(script, style, out);
       }},
      {"csv", "answers", "--csv", "CSV (RFC 4180): a row per caller, a column per question",
       [](const Script& script, const ScreenStyle& style, std::ostream& out) {
         return MakeCsv(script, out, style.boards);
       }},
      {"json", "answers", "--json", "JSON Lines: one object per caller with every entry",
       [](const Script& script, const ScreenStyle&, std::ostream& out) {
         return MakeJson(script, out);
       }},
      {"html", "report", "--html", "the page to write (replaced whole)",
       [](const Script& script, const ScreenStyle&, std::ostream& out) {
         return MakeHtml(script, out);
       }},
  };
  return kinds;
}

}  // namespace zarvo::sysop
