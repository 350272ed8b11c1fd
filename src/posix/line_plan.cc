// SPDX-License-Identifier: MIT
#include "posix/line_plan.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zarvo {

Status PlanLine(const CallerLine& line, const SettingLookup& lookup, const Settings& settings,
                LinePlan* plan) {
  *plan = LinePlan{};
  // The sysop's setting wins over the code page the drop file gives.
  plan->remoteUtf8 = settings.remoteCharsetSet || line.charsetUtf8 < 0 ? settings.remoteUtf8
                                                                       : line.charsetUtf8 == 1;
  if (line.localMode) {
    plan->kind = LinePlan::Kind::kKeyboard;
    plan->name = "the local keyboard";
    return Status::Ok();
  }
  if (line.lineFd >= 0) {
    plan->kind = LinePlan::Kind::kDescriptor;
    plan->fd = line.lineFd;
    plan->name = "the caller's line (descriptor " + std::to_string(line.lineFd) + ")";
    plan->telnetDefault = line.lineIsTelnet;
    return Status::Ok();
  }
  if (line.lineIsStdio) {
    plan->kind = LinePlan::Kind::kStdio;
    plan->name = "the caller's line (standard input and output)";
    return Status::Ok();
  }
  if (!line.linePath.empty()) {
    plan->kind = LinePlan::Kind::kDevice;
    plan->path = line.linePath;
    plan->name = "the caller's line (" + line.linePath + ")";
    plan->telnetDefault = false;
    return Status::Ok();
  }
  const int port = PortNumber(line.portText);
  if (port == 0)
    return Status::Fail((line.portSource.empty() ? "" : line.portSource + ": ") + "cannot open COM" +
                        line.portText + ": no such port");
  Status s = PortMapping(lookup, port, &plan->mapping);
  if (!s.ok) return s;
  plan->port = port;
  plan->name = "COM" + std::to_string(port) + " (" + plan->mapping.text + ")";
  switch (plan->mapping.kind) {
    case LineMapping::Kind::kStdio: plan->kind = LinePlan::Kind::kStdio; break;
    case LineMapping::Kind::kFd:
      plan->kind = LinePlan::Kind::kDescriptor;
      plan->fd = plan->mapping.fd;
      break;
    case LineMapping::Kind::kTcp:
      plan->kind = LinePlan::Kind::kTcp;
      plan->telnetDefault = true;
      break;
    case LineMapping::Kind::kDevice:
      plan->kind = LinePlan::Kind::kDevice;
      plan->path = plan->mapping.path;
      // A bridge's pseudo-terminal may carry a telnet client.
      plan->telnetDefault = false;
      break;
  }
  return Status::Ok();
}

bool PlanOnStandardStreams(const LinePlan& plan) {
  return plan.kind == LinePlan::Kind::kStdio ||
         (plan.kind == LinePlan::Kind::kDescriptor && (plan.fd == STDIN_FILENO || plan.fd == STDOUT_FILENO));
}

bool PlannedTelnet(const LinePlan& plan, const Settings& settings) {
  if (settings.telnet) return *settings.telnet;
  if (plan.kind == LinePlan::Kind::kKeyboard) return false;
  if (plan.telnetDefault) return *plan.telnetDefault;
  // A host that puts the caller's socket on standard input speaks telnet.
  const int fd = plan.kind == LinePlan::Kind::kStdio ? STDIN_FILENO : plan.fd;
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace zarvo
