// SPDX-License-Identifier: MIT
// Where the door's failure report goes: standard error, unless the caller
// is on the standard streams; then the local screen's file, else the
// system log.
#pragma once

#include <string>

#include "posix/settings.h"

namespace zarvo {

/// True when some COM port is mapped to standard input and output: before
/// the drop file names the port, the caller may be there.
bool AnyPortOnStandardStreams(const SettingLookup& lookup);

/// Writes the report (without "zarvo: " and line end) where the sysop sees
/// it and the caller does not. `spectatorPath`: ZARVO_CONSOLE, or "".
void RouteReport(const std::string& message, bool callerOnStandardStreams,
                 const std::string& spectatorPath);

/// True when the machine has a system log to write to (/dev/log).
bool SystemLogPresent();

/// A warning for the sysop (a setting the door does not know or does not
/// use, a lost remote line): in the system log; where there is none, on standard
/// error unless the caller may be there (`callerOnStandardStreams`, or
/// standard error is a socket), else in the local screen's file.
void RouteWarning(const std::string& message, bool callerOnStandardStreams,
                  const std::string& spectatorPath);

}  // namespace zarvo
