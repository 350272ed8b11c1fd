// SPDX-License-Identifier: MIT
// The files' names and the pieces of an answer-file entry: what the door
// writes and the sysop's reader expects, and what an answer may hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarvo {

inline constexpr const char* kScriptName = "ZARVO.QUE";
inline constexpr const char* kAnswerFileName = "ZARVO.ANS";
/// The most one run adds to the answer file unless ZARVO_MAX_ANSWER_BYTES
/// says otherwise.
inline constexpr int64_t kDefaultMaxAnswerBytes = int64_t{1} << 20;

/// The indent of every answer line, unless /NOINDENT.
inline constexpr std::string_view kAnswerIndent = "    ";
/// What follows a question's number in its prefix.
inline constexpr std::string_view kNumberMark = ". ";
/// What follows the text of a note line.
inline constexpr std::string_view kNoteEnd = " ";

/// The characters an answer may hold.
inline constexpr std::string_view AllowedCharacters =
    " ABCDEFGHIJKLMONPQRSTUVWXYZacbdefghijklmnopqrstuvwxyz0123456789,./?><':;[{]}=+-_)(*&^%$#@!";

/// Longest one-line answer.
inline constexpr size_t kLineLimit = 79;
/// Width of an essay row.
inline constexpr size_t kEssayRow = 80;
/// Longest essay row that found no space to wrap at.
inline constexpr size_t kEssayLimit = 255;

/// True for the bytes an answer may hold.
inline bool IsAllowed(unsigned char c) {
  return c != 0 && AllowedCharacters.find(static_cast<char>(c)) != std::string_view::npos;
}

/// The three header lines of a caller's block, with their line ends.
inline std::string CallerHeader(const std::string& userName, const std::string& date,
                                const std::string& time) {
  return " \r\n" + std::string(80, '-') + "\r\n" + userName + " " + date + " " + time + "\r\n";
}

/// The line after the header of a block that continues an unfinished one:
/// the date and time of the header it continues.
inline constexpr std::string_view kContinuedFrom = "(continued from ";
inline std::string ContinuationLine(const std::string& date, const std::string& time) {
  return std::string(kContinuedFrom) + date + " " + time + ")";
}
/// The last line of a block the sysop stopped, written when runs may be
/// resumed: such a run is not offered again.
inline constexpr std::string_view kSysopStopLine = "(aborted by the sysop)";

}  // namespace zarvo
