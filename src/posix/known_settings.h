// SPDX-License-Identifier: MIT
// Every ZARVO_* name the door and its hooks read, in one table, so that a
// mistyped one is reported with the name the sysop meant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/caller_description.h"
#include "posix/remote_plan.h"
#include "posix/settings.h"

namespace zarvo {

struct KnownSetting {
  const char* name;  // after ZARVO_; "COM" stands for COM1 to COM64
  const char* meaning;
};

/// The known names, each without its ZARVO_: a new setting is one row here.
const std::vector<KnownSetting>& KnownSettings();

/// True when `name` is a known setting.
bool IsKnownSetting(std::string_view name);

/// The known name nearest to `name` (fewest letters added, dropped,
/// changed or swapped).
std::string ClosestKnownSetting(std::string_view name);

/// One line per ZARVO_* name in `environment` (NAME=value entries) that
/// the door does not know, with the nearest known name:
/// "<name> is not a setting of the door (did you mean <known name>?)".
std::vector<std::string> UnknownSettingReports(const char* const* environment);

/// One line per setting that is set but that the drop file leaves unused:
/// the port's setting, telnet or the caller's code page for a caller at the
/// local keyboard, ZARVO_CONSOLE where the local screen is standard output.
std::vector<std::string> UnusedSettingReports(const CallerDescription& caller,
                                              const RemotePlan& plan, const SettingLookup& lookup,
                                              const Settings& settings);

}  // namespace zarvo
