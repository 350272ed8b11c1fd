// SPDX-License-Identifier: MIT
#include "answers/script_model.h"

#include "answers/line_source.h"

namespace zarvo::answers {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

/// The text lines right before line `at`, joined; plain-text lines win over
/// graphics lines that say the same for other callers.
std::string QuestionText(const std::vector<ScriptText>& lines, size_t at) {
  size_t begin = at;
  bool plain = false;
  // Back to the last question, pause or blank line (a line of spaces shows
  // as one): what comes before it is another screen's text.
  while (begin > 0 && ShowsText(lines[begin - 1].kind) &&
         !Trimmed(lines[begin - 1].text()).empty()) {
    --begin;
    plain = plain || lines[begin].kind == ScriptLineKind::kPlain;
  }
  std::string joined;
  for (size_t i = begin; i < at; ++i) {
    if (plain && lines[i].kind == ScriptLineKind::kGraphics) continue;
    const std::string piece = Trimmed(lines[i].text());
    if (piece.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  return joined;
}

}  // namespace

std::vector<const ScriptItem*> Script::Questions() const {
  std::vector<const ScriptItem*> questions;
  for (const auto& item : items)
    if (item.number > 0) questions.push_back(&item);
  return questions;
}

Status ReadScript(const std::string& path, Script* script) {
  script->path = path;
  LineSource source(path, "question script");
  std::string why;
  if (!source.Open(&why)) return Status::Fail(why);
  std::string line;
  int counter = 0;
  for (;;) {
    const LineSource::Result r = source.Next(&line, &why);
    if (r == LineSource::kError) return Status::Fail(why);
    if (r == LineSource::kEnd) break;
    const size_t whole = line.size();
    const bool endMark = CutAtEndOfScript(&line);
    if (endMark) {
      script->endMarkLine = source.lineNumber();
      // Anything after it is never played: the rest of its line, or a line.
      std::string rest;
      script->textAfterEnd = whole > line.size() + 1 || source.Next(&rest, &why) == LineSource::kLine;
    }
    // A character 26 at the start of a line ends the script before it.
    if (endMark && line.empty()) break;
    ScriptText text{source.lineNumber(), ClassifyScriptLine(line), line};
    if (IsNumbered(text.kind) || Traits(text.kind).writesText) {
      ScriptItem item;
      item.kind = text.kind;
      item.number = IsNumbered(text.kind) ? ++counter : 0;
      item.text = text.text();
      item.question = QuestionText(script->lines, script->lines.size());
      item.lineNumber = text.lineNumber;
      script->items.push_back(item);
    }
    script->lines.push_back(std::move(text));
    if (endMark) break;
  }
  return Status::Ok();
}

}  // namespace zarvo::answers
