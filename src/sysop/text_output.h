// SPDX-License-Identifier: MIT
// How the sysop program shows the door's code-page-437 bytes.
#pragma once

#include <string>
#include <string_view>

#include "answers/out_buffer.h"
#include "posix/locale.h"

namespace zarvo::sysop {

/// True when standard output is a terminal.
bool OutputIsTerminal();

/// The bytes as UTF-8 when `utf8`, else unchanged.
std::string ForScreen(std::string_view cp437, bool utf8);

/// The bytes as ForScreen shows them, but every control byte (an escape
/// sequence's ESC included) written as \xNN, so that nothing read from a
/// file can move the cursor or change the sysop's terminal.
std::string Escaped(std::string_view cp437, bool utf8);
/// The same, appended to *out.
void AppendEscaped(std::string_view cp437, bool utf8, std::string* out);
void AppendEscaped(std::string_view cp437, bool utf8, answers::OutBuffer* out);

/// True when the text holds a control byte or begins or ends with a space:
/// what a plain listing would hide.
bool HidesSomething(std::string_view cp437);

/// A name as a listing shows it: as Escaped, or Quoted when it is empty or
/// HidesSomething.
std::string ShownName(std::string_view cp437, bool utf8);
/// The same, appended to *out.
void AppendShownName(std::string_view cp437, bool utf8, answers::OutBuffer* out);

/// The bytes in double quotes for a message: printable code page 437 as
/// UTF-8, control characters as \xNN, a quote or backslash after a backslash.
std::string Quoted(std::string_view cp437);

}  // namespace zarvo::sysop
