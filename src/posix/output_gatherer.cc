// SPDX-License-Identifier: MIT
#include "posix/output_gatherer.h"

#include <algorithm>

#include "posix/clock.h"
#include "posix/signals.h"

namespace zarvo {

namespace {

// The caller's bytes go out in one write once this many have gathered.
constexpr size_t kGather = 16 * 1024;

}  // namespace

Status OutputGatherer::Write(std::string_view bytes, size_t* sent, int stallMs) {
  *sent = bytes.size();
  if (!writer_.attached()) return Status::Ok();
  if (remote_.empty() && screen_.pending()) {
    // What the local screen got while nothing waited for the caller was
    // written before this: it goes out first, so a message meant for the
    // local screen first still gets there first.
    Status s = screen_.Flush();
    if (!s.ok) return s;
  }
  if (remote_.size() >= kGather) {
    // Full: one write of what is gathered. When the remote line took too
    // little, none of these bytes is taken yet, and the door acts on its
    // events before it sends them again, so a slow remote line never holds
    // the minute check or the sysop's keys.
    size_t written = 0;
    Status s = Drain(stallMs, &written);
    if (!s.ok) return s;
    if (remote_.size() >= kGather) {
      *sent = 0;
      return Status::Ok();
    }
  }
  remote_.append(bytes);
  return Status::Ok();
}

Status OutputGatherer::Flush(int stallMs, bool* done) {
  *done = false;
  size_t written = 0;
  if (Status s = Drain(stallMs, &written); !s.ok) return s;
  if (!remote_.empty()) return Status::Ok();  // the door acts on its events, then asks again
  *done = true;
  return screen_.Flush();
}

Status OutputGatherer::Drain(int stallMs, size_t* written) {
  *written = 0;
  if (remote_.empty()) return Status::Ok();
  Status s = writer_.Write(remote_, written, stallMs);
  remote_.erase(0, std::min(*written, remote_.size()));
  if (!s.ok) remote_.clear();  // the remote line is gone or failed: nothing more goes there
  return s;
}

void OutputGatherer::Finish() {
  // The door acts on no more events now: a signal that wakes a write is
  // taken later.
  const int64_t until = WallClock::MonotonicMs() + kClosingGraceMs;
  while (!remote_.empty() && writer_.attached()) {
    const int64_t left = until - WallClock::MonotonicMs();
    size_t written = 0;
    if (left <= 0 || !Drain(static_cast<int>(left), &written).ok) break;
    if (written == 0) DrainWake();
  }
  remote_.clear();
}

}  // namespace zarvo
