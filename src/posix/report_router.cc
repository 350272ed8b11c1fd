// SPDX-License-Identifier: MIT
#include "posix/report_router.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/files.h"
#include "posix/system_log.h"

namespace zarvo {

bool AnyPortOnStandardStreams(const SettingLookup& lookup) {
  for (int port = 1; port <= kMaxMappedPorts; ++port) {
    RemoteMapping m;
    if (PortMapping(lookup, port, &m).ok && m.kind == RemoteMapping::Kind::kStdio) return true;
  }
  return false;
}

namespace {

/// Appends the report to the local screen's file; false when it cannot.
bool ToSpectatorFile(const std::string& message, const std::string& spectatorPath) {
  if (spectatorPath.empty()) return false;
  const int fd = open(spectatorPath.c_str(),
                      O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written = WriteAll(fd, "zarvo: " + message + "\r\n");
  close(fd);
  return written;
}

}  // namespace

bool SystemLogPresent() {
  struct stat st;
  return stat("/dev/log", &st) == 0 && S_ISSOCK(st.st_mode);
}

void RouteWarning(const std::string& message, bool callerOnStandardStreams,
                  const std::string& spectatorPath) {
  if (SystemLogPresent()) {
    LogNotice(message, false);
    return;
  }
  struct stat st;
  const bool errorIsSocket = fstat(STDERR_FILENO, &st) == 0 && S_ISSOCK(st.st_mode);
  if (!callerOnStandardStreams && !errorIsSocket) {
    WriteAll(STDERR_FILENO, "zarvo: " + message + "\n");
    return;
  }
  (void)ToSpectatorFile(message, spectatorPath);
}

void RouteReport(const std::string& message, bool callerOnStandardStreams,
                 const std::string& spectatorPath) {
  if (!callerOnStandardStreams) {
    WriteAll(STDERR_FILENO, "zarvo: " + message + "\n");
    return;
  }
  // Standard error would be the caller's screen: the report goes to the
  // local screen's file, else to the system log.
  if (ToSpectatorFile(message, spectatorPath)) return;
  LogNotice(message, true);
}

}  // namespace zarvo
