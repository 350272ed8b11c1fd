// SPDX-License-Identifier: MIT
#include "posix/remote_plan.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

Status PlanRemote(const CallerDescription& caller, const SettingLookup& lookup,
                  const Settings& settings, RemotePlan* plan) {
  *plan = RemotePlan{};
  // The sysop's setting wins over the code page the drop file gives.
  plan->remoteUtf8 = settings.remoteCharsetSet || caller.charsetUtf8 < 0 ? settings.remoteUtf8
                                                                         : caller.charsetUtf8 == 1;
  // The cases are tried in a fixed order and the first match wins: local mode, a descriptor,
  // standard streams, a device path, then the COM port. A description with both a descriptor and a
  // path uses the descriptor.
  if (caller.localMode) {
    plan->kind = RemotePlan::Kind::kKeyboard;
    plan->name = "the local keyboard";
    return Status::Ok();
  }
  if (caller.remoteFd >= 0) {
    plan->kind = RemotePlan::Kind::kDescriptor;
    plan->fd = caller.remoteFd;
    plan->name = "the caller's line (descriptor " + std::to_string(caller.remoteFd) + ")";
    plan->telnetDefault = caller.remoteIsTelnet;
    return Status::Ok();
  }
  if (caller.remoteIsStdio) {
    plan->kind = RemotePlan::Kind::kStdio;
    plan->name = "the caller's line (standard input and output)";
    return Status::Ok();
  }
  if (!caller.remotePath.empty()) {
    plan->kind = RemotePlan::Kind::kDevice;
    plan->path = caller.remotePath;
    plan->name = "the caller's line (" + caller.remotePath + ")";
    plan->telnetDefault = false;
    return Status::Ok();
  }
  const int port = PortNumber(caller.portText);
  // PortNumber gives 0 for text that names no usable port, so 0 can also stand for "no COM port"
  // in the plan.
  if (port == 0)
    return Status::Fail((caller.portSource.empty() ? "" : caller.portSource + ": ") +
                        "cannot open COM" + caller.portText + ": no such port");
  Status s = PortMapping(lookup, port, &plan->mapping);
  if (!s.ok) return s;
  plan->port = port;
  plan->name = "COM" + std::to_string(port) + " (" + plan->mapping.text + ")";
  switch (plan->mapping.kind) {
    // Standard streams and fd:N leave telnetDefault empty, which defers the choice to whether the
    // descriptor is a socket; the other two mappings settle it here.
    case RemoteMapping::Kind::kStdio: plan->kind = RemotePlan::Kind::kStdio; break;
    case RemoteMapping::Kind::kFd:
      plan->kind = RemotePlan::Kind::kDescriptor;
      plan->fd = plan->mapping.fd;
      break;
    case RemoteMapping::Kind::kTcp:
      plan->kind = RemotePlan::Kind::kTcp;
      plan->telnetDefault = true;
      break;
    case RemoteMapping::Kind::kDevice:
      plan->kind = RemotePlan::Kind::kDevice;
      plan->path = plan->mapping.path;
      // A bridge's pseudo-terminal may carry a telnet client.
      plan->telnetDefault = false;
      break;
  }
  return Status::Ok();
}

bool PlanOnStandardStreams(const RemotePlan& plan) {
  // The kind alone is not enough, as a plan for descriptor 0 or 1 has kind kDescriptor yet uses
  // the same streams. Descriptor 2 does not count.
  return plan.kind == RemotePlan::Kind::kStdio ||
         (plan.kind == RemotePlan::Kind::kDescriptor &&
          (plan.fd == STDIN_FILENO || plan.fd == STDOUT_FILENO));
}

bool PlannedTelnet(const RemotePlan& plan, const Settings& settings) {
  // An optional that holds false still counts as set, so a setting of "no telnet" ends the search
  // here, even for a socket.
  if (settings.telnet) return *settings.telnet;
  if (plan.kind == RemotePlan::Kind::kKeyboard) return false;
  if (plan.telnetDefault) return *plan.telnetDefault;
  // A host that puts the caller's socket on standard input speaks telnet.
  const int fd = plan.kind == RemotePlan::Kind::kStdio ? STDIN_FILENO : plan.fd;
  struct stat st;
  // A descriptor that cannot be examined counts as not telnet. With neither setting nor default,
  // descriptor 5 gives true if it is a socket and false if it is a terminal.
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace zarvo
