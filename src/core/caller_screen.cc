// SPDX-License-Identifier: MIT
#include "core/caller_screen.h"

#include <string_view>

#include "format/text_case.h"

namespace zarvo {

namespace {

/// Decimal digits only, at most three; -1 for anything else.
int SmallNumber(std::string_view text) {
  if (text.empty() || text.size() > 3) return -1;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

bool UsableSize(int width, int height) {
  return width >= 20 && width <= 255 && (height == 0 || (height >= 5 && height <= 255));
}

Status ParseScreenSetting(const std::string& value, CallerScreen* screen) {
  if (EqualNoCase(value, "auto")) {
    screen->autoSize = true;
    return Status::Ok();
  }
  const size_t x = value.find_first_of("xX");
  const std::string_view text = value;
  const int width = SmallNumber(text.substr(0, x));
  const int height = x == std::string::npos ? 0 : SmallNumber(text.substr(x + 1));
  if (width < 0 || height < 0 || (x != std::string::npos && height == 0) ||
      !UsableSize(width, height))
    return Status::Fail("not auto or WxH with 20 to 255 columns and 5 to 255 rows");
  screen->width = width;
  screen->height = height;
  return Status::Ok();
}

std::optional<bool> ParseLettersSetting(const std::string& value) {
  if (EqualNoCase(value, "cp437")) return true;
  if (EqualNoCase(value, "ascii")) return false;
  return std::nullopt;
}

}  // namespace zarvo
