// SPDX-License-Identifier: MIT
// The question script as the door reads it: its lines with their kinds, and
// the questions and notes that leave entries in the answer file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/status.h"
#include "format/script_line.h"

namespace zarvo::answers {

struct ScriptText {
  uint64_t lineNumber = 0;
  ScriptLineKind kind = ScriptLineKind::kBlank;
  std::string line;  // without its line end, cut at a character 26
  /// The line after its type character.
  std::string text() const { return line.empty() ? std::string() : line.substr(1); }
};

/// A script line that leaves an entry in the answer file.
struct ScriptItem {
  ScriptLineKind kind = ScriptLineKind::kNote;
  int number = 0;        // the question number; 0 for a note
  std::string text;      // the valid-response list, or the note's text
  std::string question;  // the text lines shown just before it
  uint64_t lineNumber = 0;
};

struct Script {
  std::string path;
  std::vector<ScriptText> lines;
  std::vector<ScriptItem> items;
  uint64_t endMarkLine = 0;  // the line holding a character 26, if any
  bool textAfterEnd = false;  // bytes follow that character 26
  /// The questions only, in order.
  std::vector<const ScriptItem*> Questions() const;
};

/// Reads the script at `path` as the door plays it (LF or CR LF, a
/// character 26 ends it). A failure when it cannot be read.
Status ReadScript(const std::string& path, Script* script);

}  // namespace zarvo::answers
