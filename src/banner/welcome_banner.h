// SPDX-License-Identifier: MIT
// The welcome banner: a plain boxed form, or an animated ANSI form for
// callers whose graphics flag begins with "T".
#pragma once

#include <string>
#include <vector>

namespace zarvo {

class Terminal;
struct RunFacts;

/// The 18 rows of the plain form, without line ends.
const std::vector<std::string>& PlainBanner();

/// The ANSI drawing stream as tokens: single bytes and whole escape sequences.
std::vector<std::string> AnsiDrawingTokens();

/// The drawing stream cut into lines of at most 50 bytes.
const std::vector<std::string>& AnsiBanner();

/// The banner without its box: the title and the two welcome lines, each
/// broken at its spaces into rows of fewer than `columns` characters.
std::vector<std::string> BannerText(int columns);

/// Writes the chosen form (the text alone in plain mode and on a screen too
/// narrow for the box), all of it to the caller first, then to the local
/// screen, each line followed by a line end.
void WelcomeBanner(Terminal& terminal, const RunFacts& facts);

}  // namespace zarvo
