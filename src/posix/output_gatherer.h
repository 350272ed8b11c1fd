// SPDX-License-Identifier: MIT
// What the door writes to the two screens, gathered between two waits for
// a key: the caller's bytes and the local screen's go out before the next
// wait (the caller's first, so an echo never waits for its local half), or
// once a screen has gathered enough; a long script takes a few large
// writes instead of one a line.
#pragma once

#include <string>
#include <string_view>

#include "core/platform.h"
#include "posix/remote_writer.h"
#include "posix/local_screen.h"

namespace zarvo {

class OutputGatherer {
 public:
  /// `writer` writes to the caller (nothing is gathered while it is not
  /// attached); `screen` gathers the local screen's bytes itself.
  OutputGatherer(RemoteWriter& writer, LocalScreen& screen) : writer_(writer), screen_(screen) {}

  /// As Platform::RemoteWrite.
  Status Write(std::string_view bytes, size_t* sent, int stallMs);
  /// A protocol reply for the caller only, sent with what is gathered.
  void Reply(std::string_view bytes) { remote_.append(bytes); }
  /// As Platform::FlushOutput: the caller's bytes, then the local screen's.
  Status Flush(int stallMs, bool* done);
  /// Sends what is still gathered for the caller within the closing grace,
  /// then forgets the rest: the door is on its way out.
  void Finish();
  /// True while caller's bytes are gathered and not yet written.
  bool pending() const { return !remote_.empty(); }

 private:
  /// One write of the gathered caller's bytes; *written: how many went.
  Status Drain(int stallMs, size_t* written);

  RemoteWriter& writer_;
  LocalScreen& screen_;
  std::string remote_;  // the caller's bytes gathered since the last write
};

}  // namespace zarvo
