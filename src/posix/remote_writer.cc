// SPDX-License-Identifier: MIT
#include "posix/remote_writer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "posix/clock.h"
#include "posix/files.h"
#include "posix/signals.h"

namespace zarvo {

namespace {

constexpr size_t kChunk = 16 * 1024;
// The output queue is looked at this often, so a slow remote line that drains
// without waking poll() still counts as taking bytes.
constexpr int kSliceMs = 250;

}  // namespace

bool IsLostRemoteError(int error) {
  switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EIO:
    case ENXIO:
      return true;
    default:
      return false;
  }
}

bool SetKeepAlive(int fd) {
  int type = 0, protocol = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
    return false;
  length = sizeof protocol;
  if (getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &length) != 0 ||
      protocol != IPPROTO_TCP)
    return false;
  const int on = 1, idle = 60, interval = 20, count = 3;
  return setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
         setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
         setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
         setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) == 0;
}

void RemoteWriter::Attach(int fd, const std::string& name, Encoder encode, int timeoutMs) {
  Detach();
  fd_ = fd;
  name_ = name;
  timeoutMs_ = timeoutMs;
  encode_ = std::move(encode);
  // Each byte's encoding is kept only when some byte changes on the way.
  plain_ = true;
  encoded_.clear();
  for (int b = 0; b < 256 && plain_ && encode_; ++b) {
    const std::string one(1, static_cast<char>(b));
    plain_ = encode_(one) == one;
  }
  if (!plain_) {
    encoded_.resize(256);
    for (int b = 0; b < 256; ++b) encoded_[b] = encode_(std::string(1, static_cast<char>(b)));
  }
  int type = 0;
  socklen_t length = sizeof type;
  socket_ = getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0;
  if (!socket_) {
    savedFlags_ = fcntl(fd, F_GETFL);
    if (savedFlags_ >= 0 && !(savedFlags_ & O_NONBLOCK))
      fcntl(fd, F_SETFL, savedFlags_ | O_NONBLOCK);
    else
      savedFlags_ = -1;  // already so: nothing to put back
  }
}

void RemoteWriter::Detach() {
  if (fd_ >= 0 && savedFlags_ >= 0) fcntl(fd_, F_SETFL, savedFlags_);
  fd_ = -1;
  savedFlags_ = -1;
  continuing_ = false;
  tail_.clear();
}

int RemoteWriter::Queued() const {
  int n = 0;
  return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
}

Status RemoteWriter::WriteSome(std::string_view out, size_t* written, int stallMs) {
  *written = 0;
  const int64_t limit = stallMs >= 0 ? stallMs : timeoutMs_;
  // The output queue is looked at only once the remote line takes no more: the
  // common write costs the write alone.
  constexpr int kNotLooked = -2;
  int queued = kNotLooked;
  for (;;) {
    const ssize_t n = socket_ ? send(fd_, out.data(), out.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                              : write(fd_, out.data(), out.size());
    if (n > 0) {
      *written = static_cast<size_t>(n);
      waitedMs_ = 0;
      progressMs_ = kNow;
      return Status::Ok();
    }
    if (n < 0 && errno == EINTR) return Status::Ok();  // the door looks at its events
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      const std::string why = std::strerror(errno);
      if (IsLostRemoteError(errno))
        return Status::RemoteLost("cannot write to " + name_ + ": " + why);
      return Status::Fail("cannot write to " + name_ + ": " + why);
    }
    if (queued == kNotLooked) {
      queued = Queued();
      // The remote line makes the door wait: no answer line's lock is held meanwhile.
      if (appends_) appends_->LetGo();
    }
    const int64_t now = WallClock::MonotonicMs();
    if (progressMs_ == kNow) progressMs_ = now;  // the last progress was a moment ago
    // The remote line's own time-out counts only the waits on it, not the door's
    // waits elsewhere (a local screen that takes nothing); a bound given
    // for the way out counts from the remote line's last progress.
    const int64_t left = stallMs >= 0 ? progressMs_ + limit - now : limit - waitedMs_;
    if (left <= 0)
      return Status::RemoteLost(name_ + " took nothing for " + std::to_string(limit / 1000) + " s");
    pollfd p[2] = {{fd_, POLLOUT, 0}, {WakeFd(), POLLIN, 0}};
    const int ready =
        poll(p, WakeFd() >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, kSliceMs)));
    waitedMs_ += WallClock::MonotonicMs() - now;
    if (ready > 0 && p[1].revents) {
      DrainWake();
      return Status::Ok();
    }
    if (ready > 0 && (p[0].revents & (POLLHUP | POLLERR)) && !(p[0].revents & POLLOUT))
      return Status::RemoteLost("cannot write to " + name_ + ": the line hung up");
    if (ready == 0) {
      // A draining queue is a remote line that takes bytes, however slowly.
      const int now_queued = Queued();
      if (now_queued >= 0 && queued >= 0 && now_queued < queued) {
        waitedMs_ = 0;
        progressMs_ = WallClock::MonotonicMs();
      }
      // The door looks at its clock and its limits between two slices.
      return Status::Ok();
    }
  }
}

Status RemoteWriter::Write(std::string_view bytes, size_t* sent, int stallMs) {
  Status s = WriteOnce(bytes, sent, stallMs);
  // Left part-way: the next call's stall clock counts from now.
  if (continuing_ && progressMs_ == kNow) progressMs_ = WallClock::MonotonicMs();
  return s;
}

Status RemoteWriter::WriteOnce(std::string_view bytes, size_t* sent, int stallMs) {
  *sent = 0;
  if (fd_ < 0) {
    *sent = bytes.size();
    return Status::Ok();
  }
  if (!continuing_) {
    waitedMs_ = 0;
    progressMs_ = kNow;
  }
  continuing_ = true;
  if (!tail_.empty() && !bytes.empty()) {
    size_t written = 0;
    Status s = WriteSome(tail_, &written, stallMs);
    if (!s.ok) return s;
    tail_.erase(0, written);
    if (!tail_.empty()) return Status::Ok();
    bytes.remove_prefix(1);
    *sent = 1;
  }
  while (!bytes.empty()) {
    const std::string_view chunk = bytes.substr(0, kChunk);
    std::string encoded;
    if (!plain_) encoded = encode_(chunk);
    const std::string_view out = plain_ ? chunk : std::string_view(encoded);
    size_t written = 0;
    Status s = WriteSome(out, &written, stallMs);
    if (!s.ok) return s;
    if (written == out.size()) {
      *sent += chunk.size();
      bytes.remove_prefix(chunk.size());
      continue;
    }
    // A part went out: count the bytes whose whole encoding did, keep the
    // rest of a byte cut in two, and let the door look at its events.
    if (plain_) {
      *sent += written;
      return Status::Ok();
    }
    size_t done = 0;
    while (written > 0) {
      const std::string& e = encoded_[static_cast<unsigned char>(chunk[done])];
      if (written < e.size()) {
        tail_ = e.substr(written);
        break;
      }
      written -= e.size();
      ++done;
    }
    *sent += done;
    return Status::Ok();
  }
  continuing_ = false;
  return Status::Ok();
}

}  // namespace zarvo
