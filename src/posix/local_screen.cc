// SPDX-License-Identifier: MIT
#include "posix/local_screen.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "codec/cp437.h"
#include "format/text_case.h"
#include "posix/clock.h"
#include "posix/files.h"
#include "posix/host_source.h"
#include "posix/locale.h"
#include "posix/signals.h"

namespace zarvo {

namespace {
// Gathered bytes go out once this many have gathered.
constexpr size_t kHoldLimit = 16 * 1024;
// A screen that takes nothing is waited for this long before the door
// looks at its events again.
constexpr int kSliceMs = 250;

bool EventWaiting() { return TerminationPending() || SysopSignalPending(); }
}  // namespace

bool SpectatorIsFile(const std::string& path, const std::string& name) {
  const std::string file = ResolveFileName(name);
  struct stat a, b;
  if (stat(path.c_str(), &a) == 0)
    return stat(file.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  // Not there yet: the same place if it is that name in this directory.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return EqualNoCase(base, name) && stat(dir.c_str(), &a) == 0 &&
         stat(".", &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Status LocalScreen::OpenStandardOutput(SavedTerminals& saved, std::optional<bool> utf8,
                                       int stallMs, bool later) {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0)
    return Status::Fail(std::string("cannot open the local screen (standard output): ") +
                        std::strerror(errno));
  fd_ = out_ = STDOUT_FILENO;
  stallMs_ = stallMs;
  utf8Setting_ = utf8;
  setUpSaved_ = &saved;
  later_ = true;
  // Only a terminal has settings and a locale to wait for; one already hung
  // up fails its first write now, before the caller is greeted.
  pollfd p{STDOUT_FILENO, POLLOUT, 0};
  if (!later || !S_ISCHR(st.st_mode) || poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR)))
    SetUp();
  socket_ = S_ISSOCK(st.st_mode);
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    // A description of the door's own, so the host's stays blocking even
    // if the door is killed; where that cannot be had, the shared one is
    // made non-blocking and put back at the end.
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", STDOUT_FILENO);
    const int own = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat ownSt;
    if (own >= 0 && fstat(own, &ownSt) == 0 && ownSt.st_rdev == st.st_rdev &&
        ownSt.st_ino == st.st_ino) {
      out_ = own;
      ownOut_ = true;
      NoteOwnDescriptor(own, true);
    } else {
      if (own >= 0) close(own);
      const int flags = fcntl(fd_, F_GETFL);
      if (flags >= 0 && !(flags & O_NONBLOCK) && fcntl(fd_, F_SETFL, flags | O_NONBLOCK) == 0)
        savedFlags_ = flags;
    }
  }
  return Status::Ok();
}

void LocalScreen::SetUp() {
  if (!later_) return;
  later_ = false;
  if (fd_ < 0) return;
  const bool terminal = RawOutput(*setUpSaved_, fd_);
  utf8_ = utf8Setting_.value_or(terminal && LocaleIsUtf8());
  if (utf8_ && !held_.empty()) {
    const std::string early = Cp437ToUtf8(std::string_view(held_).substr(0, early_));
    held_ = early + Cp437ToUtf8(std::string_view(held_).substr(early_));
    early_ = early.size();
  }
}

void LocalScreen::OpenSpectator(const std::string& path, SavedTerminals& saved,
                                std::optional<bool> utf8) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    note_ = "the local screen " + path + " could not be opened: " + std::strerror(errno);
    return;
  }
  fd_ = fd;
  owned_ = spectator_ = true;
  name_ = path;
  saved_ = &saved;
  const bool terminal = RawOutput(saved, fd_);
  utf8_ = utf8.value_or(terminal && LocaleIsUtf8());
}

Status LocalScreen::Out(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      // The spectator went away (its reader quit, its terminal hung up).
      note_ = "the local screen " + name_ + " went away: " + std::strerror(errno);
      CloseSpectator(saved_);
    }
    break;
  }
  dropped_ += bytes.size();
  return Status::Ok();
}

Status LocalScreen::Send(std::string_view bytes, size_t* taken) {
  *taken = 0;
  while (*taken < bytes.size() && fd_ >= 0) {
    const std::string_view rest = bytes.substr(*taken);
    const ssize_t n = socket_ ? send(out_, rest.data(), rest.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                              : write(out_, rest.data(), rest.size());
    if (n > 0) {
      *taken += static_cast<size_t>(n);
      waitedMs_ = 0;
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (EventWaiting()) return Status::Ok();  // the door acts on it first
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
      return Status::Fail(std::string("cannot write to the local screen: ") +
                          std::strerror(errno));
    if (n == 0) continue;
    // The screen takes nothing: no answer line's lock is held meanwhile.
    if (appends_) appends_->LetGo();
    const int64_t now = WallClock::MonotonicMs();
    int64_t left = stallMs_ - waitedMs_;
    if (graceUntilMs_ >= 0) left = std::min(left, graceUntilMs_ - now);
    if (left <= 0) {
      Drop(graceUntilMs_ >= 0 ? "took nothing while the door ended"
                              : "took nothing for " + std::to_string(stallMs_ / 1000) + " s");
      return Status::Ok();
    }
    pollfd p[2] = {{out_, POLLOUT, 0}, {WakeFd(), POLLIN, 0}};
    const int ready =
        poll(p, WakeFd() >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, kSliceMs)));
    waitedMs_ += WallClock::MonotonicMs() - now;
    if (ready > 0 && p[1].revents) {
      DrainWake();
      if (EventWaiting()) return Status::Ok();
    }
    // A slice gone by: the door looks at its clock and events, then asks again.
    if (ready == 0) return Status::Ok();
  }
  return Status::Ok();
}

Status LocalScreen::SendHeld() {
  size_t taken = 0;
  Status s = Send(held_, &taken);
  held_.erase(0, taken);
  if (fd_ < 0) held_.clear();
  return s;
}

void LocalScreen::Drop(const std::string& why) {
  dropped_ += held_.size();
  held_.clear();
  note_ = "the local screen (standard output) " + why + " and was dropped";
  if (ownOut_) {
    NoteOwnDescriptor(out_, false);
    close(out_);
  }
  ownOut_ = false;
  out_ = fd_ = -1;
}

void LocalScreen::Closing() {
  if (graceUntilMs_ < 0) graceUntilMs_ = WallClock::MonotonicMs() + kClosingGraceMs;
}

void LocalScreen::CloseSpectator(SavedTerminals* saved) {
  if (fd_ < 0) return;
  // Its settings go back before it is closed, or they would stay changed.
  if (saved) saved->Restore(fd_);
  close(fd_);
  fd_ = -1;
}

Status LocalScreen::Write(std::string_view bytes) {
  if (fd_ < 0) return Status::Ok();
  if (later_ && (gather_ || !gatheredOnce_)) {
    held_.append(bytes);
    if (!gather_) early_ = held_.size();
    return held_.size() < kHoldLimit ? Status::Ok() : Flush();
  }
  SetUp();
  std::string converted;
  if (utf8_) {
    converted = Cp437ToUtf8(bytes);
    bytes = converted;
  }
  if (spectator_ && !gather_) {
    Status s = Flush();
    return s.ok ? Out(bytes) : s;
  }
  if (!spectator_ && !gather_ && held_.empty()) {
    size_t taken = 0;
    Status s = Send(bytes, &taken);
    if (fd_ >= 0 && taken < bytes.size()) held_.assign(bytes.substr(taken));
    return s;
  }
  held_.append(bytes);
  if (!gather_ || held_.size() >= kHoldLimit) return Flush();
  return Status::Ok();
}

Status LocalScreen::Flush() {
  if (held_.empty() || fd_ < 0) return Status::Ok();
  SetUp();
  early_ = 0;
  if (!spectator_) return SendHeld();
  // Written from where they were held, which keeps its room for the next.
  Status s = Out(held_);
  held_.clear();
  return s;
}

Status LocalScreen::FlushEarly() {
  if (early_ == 0 || fd_ < 0) return Status::Ok();
  SetUp();
  // One try, as the write it stands for made.
  size_t taken = 0;
  Status s = Send(std::string_view(held_).substr(0, early_), &taken);
  held_.erase(0, taken);
  early_ = 0;
  if (fd_ < 0) held_.clear();
  return s;
}

Status LocalScreen::Close(SavedTerminals& saved) {
  Status s = Flush();
  if (!spectator_) {
    // Standard output gets the rest within the closing grace.
    Closing();
    while (s.ok && !held_.empty() && fd_ >= 0) s = SendHeld();
  }
  held_.clear();
  gather_ = false;
  if (dropped_ > 0 && fd_ >= 0) {
    // Said once, where the sysop was watching.
    const std::string note = "\r\nzarvo: " + std::to_string(dropped_) +
                             " bytes for this screen were dropped while it took none\r\n";
    dropped_ = 0;
    (void)Out(note);  // the screen's last words: nowhere left to report them
  }
  if (dropped_ > 0)
    note_ += (note_.empty() ? "" : "; ") + std::to_string(dropped_) +
             " bytes for the local screen were dropped";
  dropped_ = 0;
  if (owned_) CloseSpectator(&saved);
  owned_ = false;
  if (ownOut_) {
    NoteOwnDescriptor(out_, false);
    close(out_);
  }
  ownOut_ = false;
  if (savedFlags_ >= 0) fcntl(STDOUT_FILENO, F_SETFL, savedFlags_);
  savedFlags_ = -1;
  fd_ = out_ = -1;
  if (!note_.empty()) {
    LogNotice(note_, false);
    note_.clear();
  }
  return s;
}

}  // namespace zarvo
