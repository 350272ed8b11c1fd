// SPDX-License-Identifier: MIT
// A whole questionnaire that meets every reading line type, the caller's
// keys for it a piece at a time, and what the answer file holds meanwhile:
// shared by the fault tests on the simulated platform and on the real door.
#pragma once

#include <string>
#include <vector>

#include "questionnaire/answer_file.h"

namespace zarvo::test {

inline const std::string kHeader = CallerHeader("CALLER ONE", "05-17-2026", "10:00:00");
inline const std::string kInputFailure =
    "An error has occurred while waiting for input\r\n"
    "Probably cause is carrier has been lost\r\n"
    "Returning to Spitfire...\r\n";

// Every reading line type: a rejected then accepted answer, a note, an empty
// optional answer, a pause with a stray key, an essay, a refused empty Enter.
inline const std::vector<std::string> kScript = {
    "C", " Do you own a modem? (Y N)", "!Y N", "@end of modem question", ":", ";", "E", "!",
};

/// The caller's keys, a piece at a time, with what the answer file holds
/// when the run ends while the door reads any key of that piece: the lines
/// finished before it and, inside an entry whose first line is not written
/// yet, its number on a line of its own.
struct Piece {
  std::string keys;
  std::string fileWhileReading;
};
inline const std::vector<Piece> kPieces = {
    {"maybe\r", kHeader + "1. \r\n"},
    {"y\r", kHeader + "1.     maybe\r\n"},
    {"\r", kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2. \r\n"},
    {"zz\r", kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2.     \r\n"},
    {"two words\r",
     kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2.     \r\n3. \r\n"},
    {"\r", kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2.     \r\n"
                     "3.     two words\r\n"},
    {"\r\bok\r", kHeader + "1.     maybe\r\n    y\r\nend of modem question \r\n2.     \r\n"
                           "3.     two words\r\n    \r\n4. \r\n"},
};
inline const std::string kFullAnswers = kHeader +
                                 "1.     maybe\r\n    y\r\nend of modem question \r\n"
                                 "2.     \r\n3.     two words\r\n    \r\n4.     ok\r\n";
inline const std::string kRecord = "05-17-202610:00:00CALLER ONE\r\n";

inline std::string AllKeys() {
  std::string keys;
  for (const auto& p : kPieces) keys += p.keys;
  return keys;
}

}  // namespace zarvo::test
