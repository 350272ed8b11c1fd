// SPDX-License-Identifier: MIT
#include "posix/remote_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "posix/files.h"
#include "posix/signals.h"

namespace zarvo {

Status WriteFd(int fd, std::string_view bytes, std::string_view what, AppendFiles* appends) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n >= 0) {
      // A write may take only part of the bytes, so the view shrinks by what went out: of 10 bytes
      // with 4 taken, 6 are tried next.
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (errno == EINTR) {
      if (TerminationPending()) return Status::Ok();
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (appends) appends->LetGo();  // no answer line's lock is held while the screen waits
      pollfd p[2] = {{fd, POLLOUT, 0}, {WakeFd(), POLLIN, 0}};
      // This wait has no time limit, so the wake descriptor is polled as well, letting a signal
      // end it. Without a wake descriptor the count of 1 leaves that entry out.
      poll(p, WakeFd() >= 0 ? 2 : 1, -1);
      if (TerminationPending()) return Status::Ok();
      continue;
    }
    return Status::Fail("cannot write to " + std::string(what) + ": " + std::strerror(errno));
  }
  return Status::Ok();
}

}  // namespace zarvo
