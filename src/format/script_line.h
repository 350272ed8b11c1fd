// SPDX-License-Identifier: MIT
// What a line of the question script is: its kind, taken from its first
// character, the kind's traits in one table, and where a character 26 cuts
// the script short. The door plays scripts by this table and zarvo-sysop
// reads them by it: what varies by kind is read off the traits. A new line
// kind is one row here plus the cases the compiler then asks for (the door's
// player and the sysop's preview).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zarvo {

enum class ScriptLineKind {
  kBlank,     // empty line: shows one space
  kGraphics,  // G: text for graphics callers
  kPlain,     // N: text for plain-text callers
  kRequired,  // !: question, answer required
  kOptional,  // :: question, answer optional
  kPause,     // ;: pause prompt
  kEssay,     // E: essay question
  kClear,     // C: clear screen
  kTimeLeft,  // T: time-left line
  kNote,      // @: note in the answer file
  kDisplay,   // any other first character: text shown without it
};

struct ScriptLineTraits {
  ScriptLineKind kind;
  /// The first character that makes a line this kind; 0 for the blank line
  /// and for the display line (any character no other kind takes).
  char character;
  /// What the door does with the line.
  std::string_view door;
  /// What zarvo-sysop calls the line.
  std::string_view sysopName;
  /// The caller answers it, under a question number.
  bool asks;
  /// Its text is shown as a line of its own (and may be streamed).
  bool showsText;
  /// It leaves an entry in the answer file.
  bool answerEntry;
  /// Its answer may not be empty.
  bool required;
  /// Its answer is lines until an empty one (an essay), not one line.
  bool manyLines;
  /// Its own text goes into the answer file, nothing asked (a note).
  bool writesText;
};

inline constexpr std::array<ScriptLineTraits, 11> kScriptLineKinds = {{
    // kind, character, door, sysopName,
    //   asks, showsText, answerEntry, required, manyLines, writesText
    {ScriptLineKind::kBlank, 0, "shows one space", "blank line",
     false, false, false, false, false, false},
    {ScriptLineKind::kGraphics, 'G', "shows the text to graphics callers", "graphics text",
     false, true, false, false, false, false},
    {ScriptLineKind::kPlain, 'N', "shows the text to plain-text callers", "plain text",
     false, true, false, false, false, false},
    {ScriptLineKind::kRequired, '!', "reads an answer that may not be empty", "answer required",
     true, false, true, true, false, false},
    {ScriptLineKind::kOptional, ':', "reads an answer that may be empty", "answer optional",
     true, false, true, false, false, false},
    {ScriptLineKind::kPause, ';', "shows the prompt and waits for Enter", "pause",
     false, false, false, false, false, false},
    {ScriptLineKind::kEssay, 'E', "reads lines until an empty one", "essay",
     true, false, true, false, true, false},
    {ScriptLineKind::kClear, 'C', "clears the screen", "clear screen",
     false, false, false, false, false, false},
    {ScriptLineKind::kTimeLeft, 'T', "shows the minutes left", "time-left line",
     false, false, false, false, false, false},
    {ScriptLineKind::kNote, '@', "writes the text to the answer file", "note",
     false, false, true, false, false, true},
    {ScriptLineKind::kDisplay, 0, "shows the line without its first character", "text",
     false, true, false, false, false, false},
}};

/// The traits of a kind.
constexpr const ScriptLineTraits& Traits(ScriptLineKind kind) {
  return kScriptLineKinds[static_cast<size_t>(kind)];
}

namespace detail {
constexpr bool TableInEnumOrder() {
  for (size_t i = 0; i < kScriptLineKinds.size(); ++i)
    if (static_cast<size_t>(kScriptLineKinds[i].kind) != i) return false;
  return true;
}
}  // namespace detail
static_assert(detail::TableInEnumOrder(), "one row per kind, in the enum's order");

/// The kind of a script line (the line without its line end).
ScriptLineKind ClassifyScriptLine(std::string_view line);

/// True for the kinds that take a question number ("!", ":", "E").
inline bool IsNumbered(ScriptLineKind kind) { return Traits(kind).asks; }

/// True for the kinds that show their text as a line of its own.
inline bool ShowsText(ScriptLineKind kind) { return Traits(kind).showsText; }

/// Cuts the line at its first character 26, which marks the end of the
/// script; returns true when there was one.
bool CutAtEndOfScript(std::string* line);

}  // namespace zarvo
