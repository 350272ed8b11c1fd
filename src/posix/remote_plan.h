// SPDX-License-Identifier: MIT
// Where the remote line is and how the door speaks on it, decided from the
// drop file's description and the settings before anything is opened: the
// door opens what this says, and zarvo-sysop host shows it.
#pragma once

#include <optional>
#include <string>

#include "core/platform.h"
#include "format/caller_description.h"
#include "posix/settings.h"

namespace zarvo {

struct RemotePlan {
  enum class Kind { kKeyboard, kDescriptor, kStdio, kTcp, kDevice };
  Kind kind = Kind::kKeyboard;
  int fd = -1;            // kDescriptor
  std::string path;       // kDevice
  RemoteMapping mapping;  // kTcp: the host and port; for a COM port, its setting
  int port = 0;           // the COM port the remote line is reached through, or 0
  std::string name;       // for reports: "COM1 (/dev/ttyS0)"
  /// Telnet unless ZARVO_TELNET says: none means when the remote line is a socket.
  std::optional<bool> telnetDefault;
  bool remoteUtf8 = false;  // the caller's code page is UTF-8
};

/// The plan for `caller`'s remote line; a failure names the port that cannot be mapped.
Status PlanRemote(const CallerDescription& caller, const SettingLookup& lookup,
                  const Settings& settings, RemotePlan* plan);

/// True when the planned remote line is the door's standard input or output,
/// however the drop file names it (stdio, or descriptor 0 or 1): the local
/// screen is then never standard output.
bool PlanOnStandardStreams(const RemotePlan& plan);

/// Whether the planned remote line speaks telnet: ZARVO_TELNET, else the plan's
/// default, else whether its descriptor (standard input for stdio) is a
/// socket.
bool PlannedTelnet(const RemotePlan& plan, const Settings& settings);

}  // namespace zarvo
