// SPDX-License-Identifier: MIT
#include "format/valid_list.h"

#include <string_view>

#include "format/text_case.h"

namespace zarvo {

namespace {
std::string Padded(std::string_view text, bool cp437Letters) {
  std::string padded = " ";
  padded.append(text);
  padded += ' ';
  if (cp437Letters) {
    for (char& c : padded) c = UpperCp437(c);
  } else {
    UpperCaseInPlace(&padded);
  }
  return padded;
}
}  // namespace

bool MatchesValidList(const std::string& answer, const std::string& validList,
                      bool cp437Letters) {
  std::string_view trimmed = answer;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  return Padded(validList, cp437Letters).find(Padded(trimmed, cp437Letters)) !=
         std::string::npos;
}

}  // namespace zarvo
