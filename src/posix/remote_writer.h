// SPDX-License-Identifier: MIT
// Writing to the remote line without ever blocking for good: it is
// written without blocking, with poll() between the writes, so that a
// signal or a remote line that stopped taking bytes brings the door back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"

namespace zarvo {

/// True when a write failed because the remote line is gone.
bool IsLostRemoteError(int error);

/// Keepalive on a TCP socket: probes after 60 s idle, 3 probes 20 s apart.
/// No TCP_USER_TIMEOUT: the kernel would count a slow reader's small
/// windows as no progress and cut a caller who is reading; a remote line
/// that takes nothing is the door's own time-out's to end. False when `fd` is
/// no TCP socket (nothing is changed then).
bool SetKeepAlive(int fd);

class AppendFiles;

class RemoteWriter {
 public:
  /// Let go of before the remote line makes the door wait.
  void LetGoBeforeWaits(AppendFiles* appends) { appends_ = appends; }
  /// Turns the door's bytes into what goes on the wire (character set,
  /// telnet escapes); it must work byte by byte.
  using Encoder = std::function<std::string(std::string_view)>;

  /// Takes over `fd` for writing: O_NONBLOCK on it, unless it is a socket
  /// (sockets are sent to without waiting, their description untouched).
  /// `timeoutMs`: how long the remote line may take nothing before it is lost.
  void Attach(int fd, const std::string& name, Encoder encode, int timeoutMs);
  /// Puts the descriptor's flags back; forgets anything held.
  void Detach();
  bool attached() const { return fd_ >= 0; }

  /// As Platform::RemoteWrite.
  Status Write(std::string_view bytes, size_t* sent, int stallMs);

 private:
  /// One write of `out` when the remote line takes bytes, stored in *written; 0
  /// when an event arrived first.
  Status WriteSome(std::string_view out, size_t* written, int stallMs);
  Status WriteOnce(std::string_view bytes, size_t* sent, int stallMs);
  /// How many bytes wait in the remote line's output queue, or -1.
  int Queued() const;

  AppendFiles* appends_ = nullptr;
  int fd_ = -1;
  bool socket_ = false;
  int savedFlags_ = -1;
  std::string name_;
  Encoder encode_;
  bool plain_ = true;                 // every byte stands for itself
  std::vector<std::string> encoded_;  // by byte; empty when plain
  int timeoutMs_ = 60000;
  // A write interrupted part-way goes on with the same stall clock.
  bool continuing_ = false;
  int64_t waitedMs_ = 0;    // waited on the remote line since it last took a byte
  // When it last took a byte; kNow: at the last write, the clock not yet read
  // (a write taken whole needs no reading).
  static constexpr int64_t kNow = -1;
  int64_t progressMs_ = 0;
  // The rest of a byte whose encoding went out only in part; that byte is
  // the first of the next write.
  std::string tail_;
};

}  // namespace zarvo
