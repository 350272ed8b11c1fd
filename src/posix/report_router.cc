// SPDX-License-Identifier: MIT
#include "posix/report_router.h"

#include <fcntl.h>
#include <unistd.h>

#include "posix/files.h"
#include "posix/system_log.h"

namespace zarvo {

bool AnyPortOnStandardStreams(const SettingLookup& lookup) {
  for (int port = 1; port <= kMaxMappedPorts; ++port) {
    LineMapping m;
    if (PortMapping(lookup, port, &m).ok && m.kind == LineMapping::Kind::kStdio) return true;
  }
  return false;
}

void RouteReport(const std::string& message, bool callerOnStandardStreams,
                 const std::string& consolePath) {
  if (!callerOnStandardStreams) {
    WriteAll(STDERR_FILENO, "zarvo: " + message + "\n");
    return;
  }
  // Standard error would be the caller's screen: the report goes to the
  // local screen's file, else to the system log.
  if (!consolePath.empty()) {
    const int fd = open(consolePath.c_str(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
      const bool written = WriteAll(fd, "zarvo: " + message + "\r\n");
      close(fd);
      if (written) return;
    }
  }
  LogNotice(message, true);
}

}  // namespace zarvo
