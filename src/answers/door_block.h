// SPDX-License-Identifier: MIT
// One caller's block found again in the answer file and told as JSON: what
// the door hands its completion hook, read by the same reader and pairer
// that `zarvo-sysop answers --json` uses.
#pragma once

#include <string>

#include "core/status.h"

namespace zarvo::answers {

struct BlockQuery {
  std::string script;   // the question script the run played
  std::string answers;  // the answer file it wrote
  /// The header the run wrote: name, date and time as in the file.
  std::string userName, date, time;
};

/// The last block of the answer file with that header, as one JSON object
/// without a line end; false with *error set when the files cannot be read
/// or no such block is there.
Status FindBlockJson(const BlockQuery& query, std::string* json);

}  // namespace zarvo::answers
