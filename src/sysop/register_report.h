// SPDX-License-Identifier: MIT
// `zarvo-sysop register`: who completed the questionnaire, how often, when.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "format/register_record.h"

namespace zarvo::sysop {

struct RegisterOptions {
  std::vector<std::string> files = {kRegisterName};
  bool today = false;               // only today's records
  std::optional<std::string> user;  // only this name (exact, as the door compares)
};

/// Reads the registers as the door's /O and /D do: every line of 18 bytes
/// or more is a record of its name part, whatever its date and time.
/// Exit status: 0, 1 when lines the door does not write were found, 2 when
/// a register cannot be read or is no register at all.
int RunRegister(const RegisterOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zarvo::sysop
