// SPDX-License-Identifier: MIT
#include "posix/system_log.h"

#include <syslog.h>

namespace zarvo {

void LogNotice(const std::string& message, bool error) {
  openlog("zarvo", LOG_PID, LOG_USER);
  syslog(error ? LOG_ERR : LOG_NOTICE, "%s", message.c_str());
  closelog();
}

}  // namespace zarvo
