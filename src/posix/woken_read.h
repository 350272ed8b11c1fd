// SPDX-License-Identifier: MIT
// The caller's key read with one blocking read() that a signal still wakes
// at once, with no wait before it.
//
// The window: a signal that comes after the door looked at its flags and
// before the kernel has entered read() would leave the read blocked with
// the signal unseen. So the remote line is read through a duplicate
// descriptor, and every handler that must wake the door dup2()s a
// descriptor that is always at end of file over that duplicate. A read not
// yet in the kernel then returns 0 at once; one in the kernel comes back
// with EINTR (the handlers are installed without SA_RESTART). The reader
// sees that it was diverted, puts the remote line back over the duplicate
// and lets the door look at its flags. The timeouts come from a timer that sends SIGALRM, whose
// handler diverts the read too.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>

namespace zarvo {

/// From a signal handler: the next or current read of the remote line comes
/// back at once. Async-signal-safe.
void DivertWokenRead();

class WokenRead {
 public:
  WokenRead() = default;
  WokenRead(const WokenRead&) = delete;
  WokenRead& operator=(const WokenRead&) = delete;
  ~WokenRead() { Close(); }

  /// Reads `fd` from here on; false (nothing changed) when it cannot be read
  /// blocking without touching the description others write through: a
  /// non-blocking socket, or a file that is neither a socket nor a terminal.
  bool Open(int fd);
  void Close();
  bool open() const { return read_ >= 0; }

  /// Blocks until bytes come, a signal arrives, or timeoutMs (-1: no limit)
  /// runs out. > 0: bytes read; 0 with *woken: a signal or the time; 0
  /// otherwise: end of file; < 0: errno says why (EAGAIN: the description
  /// was made non-blocking by another process, the reader can no longer be
  /// used).
  ssize_t Read(char* buffer, size_t size, int timeoutMs, bool* woken);

 private:
  /// The reader's timer wakes the read no later than timeoutMs from now.
  /// An earlier timer is left alone: it wakes the door once too early and
  /// the door asks again, which costs less than a call per key.
  void WakeWithin(int timeoutMs);
  bool Restore(bool* woken);

  int remote_ = -1;  // a description of the remote line that is never diverted
  bool ownRemote_ = false;
  int read_ = -1;    // the duplicate the door reads
  timer_t timer_{};
  int64_t timerDueMs_ = -1;
};

}  // namespace zarvo
