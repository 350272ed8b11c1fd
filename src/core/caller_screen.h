// SPDX-License-Identifier: MIT
// The caller's terminal as the node's settings describe it: its size, plain
// mode for screen readers, and the letters of code page 437. Left as it is,
// the door draws for the 80-column caller it always has.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "core/status.h"

namespace zarvo {

/// Columns the door draws for when nothing is known.
inline constexpr int kDefaultColumns = 80;
/// Below this the banner's box does not fit.
inline constexpr int kBannerColumns = 69;

struct CallerScreen {
  int width = 0;   // columns (20 to 255); 0: not known, the door's 80
  int height = 0;  // rows (5 to 255); 0: not known
  bool autoSize = false;      // ZARVO_SCREEN=auto: the door asks the caller's terminal
  bool plain = false;         // ZARVO_PLAIN: no box, no cursor movement, no clear screen
  bool cp437Letters = false;  // ZARVO_LETTERS=cp437: the editor takes CP437's letters
  int probeMs = 1000;         // ZARVO_PROBE_MS: the longest wait for the terminal's answer
  bool charsetAuto = false;   // ZARVO_REMOTE_CHARSET=auto: the door asks the terminal

  int Columns() const { return width ? width : kDefaultColumns; }
};

/// True for a size the door may draw for: 20 to 255 columns and 5 to 255
/// rows (a height of 0 stands for "not known").
bool UsableSize(int width, int height);

/// ZARVO_SCREEN: "WxH" (or "W" alone) with a usable size, or "auto". A
/// failure text names what the value may be; nothing is changed then.
Status ParseScreenSetting(const std::string& value, CallerScreen* screen);

/// ZARVO_LETTERS: "cp437" turns the letters on, "ascii" leaves them off.
std::optional<bool> ParseLettersSetting(const std::string& value);

/// The width of an essay row.
inline size_t EssayRow(const CallerScreen& s) { return static_cast<size_t>(s.Columns()); }
/// The longest one-line answer: 79, or one less than a narrower screen.
inline size_t LineLimit(const CallerScreen& s) {
  return static_cast<size_t>(s.Columns() - 1 < 79 ? s.Columns() - 1 : 79);
}

}  // namespace zarvo
