// SPDX-License-Identifier: MIT
#include "sysop/script_check.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "codec/cp437.h"
#include "codec/escape_sequence.h"
#include "format/answer_layout.h"
#include "format/text_case.h"
#include "format/valid_list.h"
#include "sysop/text_output.h"

namespace zarvo::sysop {

using answers::Script;
using answers::ScriptText;

namespace {

constexpr size_t kAcceptedShown = 40;

/// The list split at single spaces, as the validator sees its entries
/// (empty entries where spaces double).
std::vector<std::string> Entries(const std::string& list) {
  std::vector<std::string> entries;
  size_t start = 0;
  for (;;) {
    const size_t space = list.find(' ', start);
    entries.push_back(list.substr(start, space - start));
    if (space == std::string::npos) return entries;
    start = space + 1;
  }
}

/// The first byte of `entry` the editor never lets a caller type, or -1.
int UntypeableByte(const std::string& entry, bool letters) {
  for (char c : entry) {
    const auto b = static_cast<unsigned char>(c);
    if (!IsAllowed(b) && !(letters && IsCp437Letter(b))) return b;
  }
  return -1;
}

bool Typeable(const std::string& answer, bool letters) {
  return answer.size() <= kLineLimit && UntypeableByte(answer, letters) < 0;
}

/// The validator's spelling of an entry: its letters in capitals.
std::string CaseKey(std::string text, bool letters) {
  if (!letters) return UpperCase(std::move(text));
  for (char& c : text) c = UpperCp437(c);
  return text;
}

std::string ByteName(int c) {
  char text[32];
  if (c >= 32 && c < 127) std::snprintf(text, sizeof text, "'%c'", c);
  else std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

std::string ControlName(unsigned char c) {
  static const char* const kNames[32] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "TAB", "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  char text[32];
  std::snprintf(text, sizeof text, "0x%02X (%s)", c, c < 32 ? kNames[c] : "DEL");
  return text;
}

/// Every answer the validator takes for the list: single entries and runs
/// of neighbouring entries, as a caller could type them, each spelling once.
std::vector<std::string> AcceptedAnswers(const std::string& list, bool letters) {
  const std::vector<std::string> entries = Entries(list);
  std::vector<std::string> accepted;
  std::set<std::string> seen;
  for (size_t first = 0; first < entries.size(); ++first) {
    std::string run;
    for (size_t last = first; last < entries.size(); ++last) {
      if (last > first) run += ' ';
      run += entries[last];
      if (run.empty() || run.front() == ' ' || run.back() == ' ') continue;
      if (!Typeable(run, letters) || !MatchesValidList(run, list, letters)) continue;
      if (seen.insert(CaseKey(run, letters)).second) accepted.push_back(run);
    }
  }
  return accepted;
}

void CheckList(const ScriptText& line, bool letters, std::vector<Finding>* findings) {
  const std::string list = line.text();
  if (list.empty()) return;
  const std::vector<std::string> entries = Entries(list);
  for (const auto& entry : entries)
    if (entry.find(',') != std::string::npos && entry.size() > 1)
      findings->push_back({line.lineNumber, "the list entry " + Quoted(entry) +
                                                " is one answer: entries are separated by spaces, "
                                                "not commas"});
  std::set<std::string> seen, doubled;
  bool anyTypeable = false;
  for (const auto& entry : entries) {
    if (entry.empty()) continue;
    const int bad = UntypeableByte(entry, letters);
    if (bad >= 0 || entry.size() > kLineLimit) {
      findings->push_back({line.lineNumber,
                           "the list entry " + Quoted(entry) + " cannot be typed: " +
                               (bad >= 0 ? "the answer editor does not take " + ByteName(bad)
                                         : "it is longer than 79 characters")});
    } else {
      anyTypeable = true;
    }
    const std::string key = CaseKey(entry, letters);
    if (!seen.insert(key).second && doubled.insert(key).second)
      findings->push_back(
          {line.lineNumber, "the list names " + Quoted(entry) + " twice (letters in any case)"});
  }
  // Spaces alone (or nothing, for ":") are valid when the list holds a
  // double space or a space at an end.
  const bool spacesAccepted = MatchesValidList("", list);
  if (!anyTypeable && !spacesAccepted)
    findings->push_back({line.lineNumber, "no typed answer can match the list " + Quoted(list) +
                                              ": a caller can never get past this question"});
}

void CheckBytes(const ScriptText& line, std::vector<Finding>* findings) {
  std::string found;
  int count = 0;
  // Colours and cursor moves are what graphics lines are for.
  const bool escapes = line.kind == ScriptLineKind::kGraphics;
  for (size_t i = 0; i < line.line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line.line[i]);
    if (c == 27 && escapes) continue;
    if ((c < 32 && c != '\f') || c == 127) {
      if (++count <= 3) {
        if (!found.empty()) found += ", ";
        found += ControlName(c) + " in column " + std::to_string(i + 1);
      }
    }
  }
  if (count == 0) return;
  if (count > 3) found += " and " + std::to_string(count - 3) + " more";
  findings->push_back({line.lineNumber, "control characters, not code page 437 text: " + found});
}

bool IsQuestion(const ScriptText& line) { return IsNumbered(line.kind); }

bool AllSpaces(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

void CheckPartner(const std::vector<ScriptText>& lines, size_t at,
                  std::vector<Finding>* findings) {
  const ScriptLineKind kind = lines[at].kind;
  const ScriptLineKind partner =
      kind == ScriptLineKind::kGraphics ? ScriptLineKind::kPlain : ScriptLineKind::kGraphics;
  for (int step : {-1, 1}) {
    for (size_t d = 1; d <= kPartnerDistance; ++d) {
      const long i = static_cast<long>(at) + step * static_cast<long>(d);
      if (i < 0 || i >= static_cast<long>(lines.size())) break;
      if (IsQuestion(lines[i])) break;
      if (lines[i].kind == partner) return;
    }
  }
  findings->push_back({lines[at].lineNumber,
                       kind == ScriptLineKind::kGraphics
                           ? "a G line with no N line near it: plain-text callers see nothing here"
                           : "an N line with no G line near it: graphics callers see nothing here"});
}

}  // namespace

size_t ShownWidth(const std::string& text) {
  size_t column = 0, widest = 0;
  EscapeSkipper escape;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (escape.InSequence(c)) continue;
    if (c == '\r' || c == '\f') column = 0;
    else if (c == '\b') column = column > 0 ? column - 1 : 0;
    else if (c == '\t') column = (column / 8 + 1) * 8;
    else if (c >= 32 && c != 127) ++column;
    widest = std::max(widest, column);
  }
  return widest;
}

namespace {

/// Rows shown since the caller last stopped (a pause or a question), for
/// a caller with graphics and one without; each run too tall is told once.
class RowCount {
 public:
  explicit RowCount(const CheckRules& rules) : rules_(rules) {}

  void Stop() { rows_[0] = rows_[1] = 0, told_[0] = told_[1] = false, from_[0] = from_[1] = 0; }
  void Clear() { Stop(); }
  /// A line of `width` columns shown to callers with graphics (0), without
  /// (1) or both.
  void Show(const ScriptText& line, size_t width, bool graphics, bool plain,
            std::vector<Finding>* findings) {
    if (rules_.height == 0) return;
    const size_t rows = width == 0 ? 1 : (width + rules_.width - 1) / rules_.width;
    for (int k = 0; k < 2; ++k) {
      if (!(k == 0 ? graphics : plain)) continue;
      if (rows_[k] == 0) from_[k] = line.lineNumber;
      rows_[k] += rows;
      // The row of the prompt that stops the caller is needed too.
      if (rows_[k] + 1 > rules_.height && !told_[k] && !told_[1 - k]) {
        told_[k] = true;
        findings->push_back(
            {line.lineNumber, std::to_string(rows_[k]) + " rows shown from line " +
                                  std::to_string(from_[k]) + " without a pause or a question" +
                                  (graphics && plain ? "" : k == 0 ? " (with graphics)" : " (without graphics)") +
                                  ": a screen of " + std::to_string(rules_.height) +
                                  " rows scrolls the first away before the caller stops"});
      }
    }
  }

 private:
  const CheckRules& rules_;
  size_t rows_[2] = {0, 0};
  bool told_[2] = {false, false};
  uint64_t from_[2] = {0, 0};
};

}  // namespace

std::vector<Finding> CheckScript(const Script& script, const CheckRules& rules) {
  std::vector<Finding> findings;
  RowCount rows(rules);
  const auto& lines = script.lines;
  bool textSinceQuestion = false;
  bool anyQuestion = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const ScriptText& line = lines[i];
    const std::string text = line.text();
    CheckBytes(line, &findings);
    switch (line.kind) {
      case ScriptLineKind::kRequired:
      case ScriptLineKind::kOptional:
      case ScriptLineKind::kEssay: {
        anyQuestion = true;
        if (!textSinceQuestion)
          findings.push_back({line.lineNumber,
                              std::string("a question (\"") + line.line[0] +
                                  "\") with no display line before it: the caller sees no question"});
        textSinceQuestion = false;
        if (!Traits(line.kind).manyLines) CheckList(line, rules.cp437Letters, &findings);
        // The question's text, then a blank line or a pause: the caller's
        // answer does not follow the question.
        if (i >= 2 && (lines[i - 1].kind == ScriptLineKind::kBlank ||
                       lines[i - 1].kind == ScriptLineKind::kPause) &&
            ShowsText(lines[i - 2].kind))
          findings.push_back({line.lineNumber,
                              std::string(lines[i - 1].kind == ScriptLineKind::kPause ? "a pause"
                                                                                      : "a blank line") +
                                  " between the question's text (line " +
                                  std::to_string(lines[i - 2].lineNumber) +
                                  ") and the question: its text is read as no question's"});
        break;
      }
      case ScriptLineKind::kClear:
      case ScriptLineKind::kTimeLeft:
        // "Thank you." is a time-left line, "Come again." clears the screen.
        if (!AllSpaces(text))
          findings.push_back({line.lineNumber,
                              std::string("a \"") + line.line[0] + "\" line " +
                                  (line.kind == ScriptLineKind::kClear ? "clears the screen"
                                                                       : "shows the time left") +
                                  " and does not show its text " + Quoted(text) +
                                  " (a forgotten leading space?)"});
        break;
      case ScriptLineKind::kGraphics:
      case ScriptLineKind::kPlain:
        CheckPartner(lines, i, &findings);
        [[fallthrough]];
      case ScriptLineKind::kDisplay:
        if (!text.empty()) textSinceQuestion = true;
        break;
      case ScriptLineKind::kPause:
        if (!text.empty()) textSinceQuestion = true;
        break;
      case ScriptLineKind::kBlank:
      case ScriptLineKind::kNote:
        break;
    }
    if (line.kind == ScriptLineKind::kDisplay && line.line[0] != ' ')
      findings.push_back({line.lineNumber,
                          "the first character " + ByteName(static_cast<unsigned char>(line.line[0])) +
                              " is no line type and is not shown (a forgotten leading space?): "
                              "the caller sees " + Quoted(text)});
    const bool shown = ShowsText(line.kind) || line.kind == ScriptLineKind::kPause;
    const size_t most = rules.width - 1;
    const size_t width = shown ? ShownWidth(text) : 0;
    if (shown && width > most)
      findings.push_back({line.lineNumber, "the text is " + std::to_string(width) +
                                               " columns wide on the caller's screen (more than " +
                                               std::to_string(most) + ")"});
    switch (line.kind) {
      case ScriptLineKind::kRequired:
      case ScriptLineKind::kOptional:
      case ScriptLineKind::kEssay:
      case ScriptLineKind::kPause:
        rows.Stop();
        break;
      case ScriptLineKind::kClear:
        rows.Clear();
        break;
      case ScriptLineKind::kGraphics:
        rows.Show(line, width, true, false, &findings);
        break;
      case ScriptLineKind::kPlain:
        rows.Show(line, width, false, true, &findings);
        break;
      case ScriptLineKind::kDisplay:
      case ScriptLineKind::kBlank:
      case ScriptLineKind::kTimeLeft:
        rows.Show(line, width, true, true, &findings);
        break;
      case ScriptLineKind::kNote:
        break;
    }
  }
  if (!anyQuestion)
    findings.push_back({0, "the script has no question (no \"!\", \":\" or \"E\" line)"});
  if (script.textAfterEnd)
    findings.push_back({script.endMarkLine,
                        "a character 26 ends the script here: what follows it is never played"});
  std::stable_sort(findings.begin(), findings.end(),
                   [](const Finding& a, const Finding& b) { return a.lineNumber < b.lineNumber; });
  return findings;
}

std::vector<Finding> DescribeLists(const Script& script, const CheckRules& rules) {
  std::vector<Finding> lines;
  for (const auto& item : script.items) {
    // One-line questions only.
    if (!Traits(item.kind).asks || Traits(item.kind).manyLines) continue;
    std::string message = "question " + std::to_string(item.number) + ", list " + Quoted(item.text);
    if (item.text.empty()) {
      message += Traits(item.kind).required ? ": any answer that is not empty"
                                                        : ": any answer, also an empty one";
      lines.push_back({item.lineNumber, message});
      continue;
    }
    const std::vector<std::string> accepted = AcceptedAnswers(item.text, rules.cp437Letters);
    message += " accepts:";
    size_t shown = 0;
    for (const auto& answer : accepted) {
      if (shown++ == kAcceptedShown) {
        message += " ... and " + std::to_string(accepted.size() - kAcceptedShown) + " more";
        break;
      }
      message += (shown > 1 ? ", " : " ") + Quoted(answer);
    }
    if (accepted.empty()) message += " nothing that can be typed";
    if (MatchesValidList("", item.text))
      message += !Traits(item.kind).required ? "; also an empty answer or spaces"
                                                        : "; also spaces alone";
    if (!accepted.empty()) message += " (letters in any case)";
    lines.push_back({item.lineNumber, message});
  }
  return lines;
}

}  // namespace zarvo::sysop
