// SPDX-License-Identifier: MIT
// Reads the caller's answers one character at a time, with echo, backspace,
// a fixed set of characters and the wrap of essay rows at the screen's width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/caller_screen.h"
#include "format/answer_layout.h"
#include "format/script_line.h"

namespace zarvo {

class ExitPaths;
class Terminal;

/// Where the editor's lines go.
class AnswerSink {
 public:
  virtual ~AnswerSink() = default;
  /// Writes one answer line (the text without indent or line end); a failed
  /// write ends the door.
  virtual void AppendAnswer(std::string_view text) = 0;
};

/// Reads one answer line of a line of `kind` into *buffer, writes it to the
/// sink and leaves *buffer as the line followed by character 13. A required
/// answer ("!") is read again until it is not empty. `screen` gives the
/// width the essay rows wrap at and the one-line limit.
void ReadAnswerLine(Terminal& terminal, ExitPaths& exits, AnswerSink& sink,
                    ScriptLineKind kind, std::string* buffer,
                    const CallerScreen& screen = CallerScreen{});

/// Reads essay lines into *buffer until the caller enters an empty one.
void ReadEssayAnswer(Terminal& terminal, ExitPaths& exits, AnswerSink& sink,
                     std::string* buffer, const CallerScreen& screen = CallerScreen{});

/// The last position (1 to `row`, 80 unless given) of the buffer holding a
/// space, or 0.
size_t FindLastSpace(const std::string& answerBuffer, size_t row = kEssayRow);

}  // namespace zarvo
