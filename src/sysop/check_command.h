// SPDX-License-Identifier: MIT
// `zarvo-sysop check`: the script's findings, or its preview.
#pragma once

#include <iosfwd>
#include <string>

#include "format/answer_layout.h"

namespace zarvo::sysop {

struct CheckOptions {
  std::string script = kScriptName;
  bool verbose = false;
  bool preview = false;
  bool graphics = false;
  std::string graphicsFlag;  // as the drop file gives it; empty: by `graphics`
  size_t width = 0;  // --width; 0: ZARVO_SCREEN's, else 80
};

/// Exit status: 0 clean (or previewed), 1 with findings, 2 when the script
/// cannot be read.
int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zarvo::sysop
