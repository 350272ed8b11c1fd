// SPDX-License-Identifier: MIT
#include "posix/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/text_case.h"
#include "posix/clock.h"
#include "posix/signals.h"
#include "posix/system_log.h"

namespace zarvo {

namespace {
constexpr size_t kBlock = 64 * 1024;
// Searching reads larger blocks: fewer reads for a large register.
constexpr size_t kSearchBlock = 256 * 1024;
}

std::string ResolveFileName(const std::string& name) {
  struct stat st;
  if (lstat(name.c_str(), &st) == 0) return name;
  std::string found = name;
  if (DIR* dir = opendir(".")) {
    while (dirent* entry = readdir(dir)) {
      if (EqualNoCase(entry->d_name, name)) {
        found = entry->d_name;
        break;
      }
    }
    closedir(dir);
  }
  return found;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

FdLineFile::FdLineFile(int fd, AppendFiles* appends)
    : FdLineFile(fd, kBlock, kSearchBlock, appends) {}

FdLineFile::FdLineFile(int fd, size_t block, size_t searchBlock, AppendFiles* appends)
    : fd_(fd), appends_(appends), block_(block), searchBlock_(searchBlock) {
  struct stat st;
  const bool stated = fstat(fd, &st) == 0;
  // A FIFO or a device may hold a read for ever: it is read without
  // blocking, and waited for together with the door's signals.
  waits_ = !stated || !S_ISREG(st.st_mode);
  if (stated && S_ISREG(st.st_mode) && st.st_size >= 0) {
    // One page more than the file holds, so the first read finds its end.
    const size_t fits = (static_cast<size_t>(st.st_size) / 4096 + 1) * 4096;
    block_ = std::min(block_, fits);
    searchBlock_ = std::min(searchBlock_, std::max(block_, fits));
  }
}

FdLineFile::~FdLineFile() { close(fd_); }

void ReadBuffer::Consume(size_t n) {
  offset_ += n;
  size_ -= n;
}

void ReadBuffer::Erase(size_t at, size_t n) {
  if (n == 0) return;
  char* base = data_.get() + offset_;
  std::memmove(base + at, base + at + n, size_ - at - n);
  size_ -= n;
}

char* ReadBuffer::Room(size_t n) {
  // A long stretch of kept bytes stays where it is while the read fits
  // behind it: moving it for every read would cost more than an aligned
  // read saves.
  if (data_ && size_ > n / 4 && offset_ + size_ + n <= capacity_)
    return data_.get() + offset_ + size_;
  // What is left is moved so that the read lands on a page boundary: the
  // kernel copies into an aligned buffer at its full speed.
  constexpr size_t kPage = 4096;
  auto leadIn = [this](const char* base) {
    return (kPage - (reinterpret_cast<uintptr_t>(base) + size_) % kPage) % kPage;
  };
  size_t lead = data_ ? leadIn(data_.get()) : 0;
  if (!data_ || lead + size_ + n > capacity_) {
    const size_t capacity = std::max(size_ + n + kPage, capacity_ * 2);
    std::unique_ptr<char[]> bigger(new char[capacity]);
    lead = leadIn(bigger.get());
    if (size_) std::memcpy(bigger.get() + lead, data_.get() + offset_, size_);
    data_ = std::move(bigger);
    capacity_ = capacity;
  } else if (offset_ != lead && size_) {
    std::memmove(data_.get() + lead, data_.get() + offset_, size_);
  }
  offset_ = lead;
  return data_.get() + offset_ + size_;
}

Status FdLineFile::Fill(size_t block) {
  if (start_ > 0) {
    buffer_.Consume(start_);
    start_ = 0;
  }
  if (bounded_) {
    if (left_ == 0) {
      end_ = true;
      return Status::Ok();
    }
    block = static_cast<size_t>(std::min<uint64_t>(block, left_));
  }
  char* room = buffer_.Room(block);
  ssize_t n;
  for (;;) {
    n = read(fd_, room, block);
    if (n >= 0) break;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
      return Status::Fail(std::strerror(errno));
    if (TerminationPending() || SysopSignalPending()) return Status::Fail(std::strerror(EINTR));
    if (errno == EINTR || !waits_) continue;
    if (appends_) appends_->LetGo();  // a FIFO's writer may take its time
    pollfd fds[2] = {{fd_, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    if (poll(fds, WakeFd() >= 0 ? 2 : 1, -1) > 0 && fds[1].revents) DrainWake();
  }
  buffer_.Grow(static_cast<size_t>(n));
  if (bounded_) left_ -= static_cast<uint64_t>(n);
  if (n == 0) end_ = true;
  return Status::Ok();
}

Status FdLineFile::ReadLine(std::string* line, bool* end, size_t keep, bool* longer) {
  line->clear();
  *end = false;
  if (longer) *longer = false;
  auto store = [&](const char* data, size_t n) {
    const size_t room = keep > line->size() ? keep - line->size() : 0;
    line->append(data, n < room ? n : room);
    if (n > room && longer) *longer = true;
  };
  bool any = false;     // something of this line has been seen
  bool heldCr = false;  // a CR at the end of a block may begin a CR LF
  auto put = [&](const char* data, size_t n) {
    if (heldCr) store("\r", 1);
    heldCr = false;
    store(data, n);
  };
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const size_t available = buffer_.size() - start_;
    if (const void* lf = std::memchr(begin, '\n', available)) {
      const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - begin);
      start_ += n + 1;
      if (n == 0) heldCr = false;  // LF after a held CR: a CR LF split in two
      else put(begin, begin[n - 1] == '\r' ? n - 1 : n);
      return Status::Ok();
    }
    if (available > 0) {
      any = true;
      const bool endsWithCr = begin[available - 1] == '\r';
      put(begin, endsWithCr ? available - 1 : available);
      heldCr = endsWithCr;
      start_ = buffer_.size();
    }
    if (end_) {
      put("", 0);
      *end = !any;
      return Status::Ok();
    }
    if (Status s = Fill(block_); !s.ok) return s;
  }
}

Status FdLineFile::ReadPiece(std::string* piece, bool* end, size_t most, bool* more) {
  piece->clear();
  *end = false;
  *more = false;
  if (most == 0) most = 1;
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const size_t available = buffer_.size() - start_;
    // Up to `most` bytes and the one after: a CR there may begin the line end.
    const size_t look = std::min(available, most + 1);
    if (const void* lf = std::memchr(begin, '\n', look)) {
      const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - begin);
      piece->assign(begin, n > 0 && begin[n - 1] == '\r' ? n - 1 : n);
      start_ += n + 1;
      return Status::Ok();
    }
    if (available > most) {
      piece->assign(begin, most);
      start_ += most;
      *more = true;
      return Status::Ok();
    }
    if (end_) {
      // The last line has no line end: it is the rest of the file as it is.
      *end = available == 0;
      piece->assign(begin, available);
      start_ = buffer_.size();
      return Status::Ok();
    }
    if (Status s = Fill(block_); !s.ok) return s;
  }
}

int FileCalls::Lock(int fd, int command, struct flock* lock) { return fcntl(fd, command, lock); }
ssize_t FileCalls::Write(int fd, const void* data, size_t size) { return write(fd, data, size); }
int FileCalls::Sync(int fd) { return fdatasync(fd); }
int FileCalls::Close(int fd) { return close(fd); }
int FileCalls::Link(const char* from, const char* to) { return link(from, to); }

namespace {

// How often a lock wait looks at the door's events and its bound.
constexpr int kLockTickMs = 100;

/// While it lives, SIGALRM comes every tick, so a blocked fcntl lock wait
/// comes back with EINTR to look at the door's events and its bound.
class LockTicks {
 public:
  LockTicks() {
    CatchTimerSignal();
    itimerval timer{};
    timer.it_interval.tv_usec = kLockTickMs * 1000;
    timer.it_value = timer.it_interval;
    setitimer(ITIMER_REAL, &timer, nullptr);
  }
  ~LockTicks() {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
  }
  LockTicks(const LockTicks&) = delete;
  LockTicks& operator=(const LockTicks&) = delete;
};

/// The errors of a file system that has no fcntl locks (NFS mounted
/// nolock, or with its lock service down).
bool LocksRefused(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

bool EventPending() { return TerminationPending() || SysopSignalPending(); }

Status Interrupted() { return Status::Fail(std::strerror(EINTR)); }

Status LockTimedOut(const std::string& what, int ms) {
  return Status::Fail(what + " held by another process for more than " +
                      std::to_string(ms / 1000) + " s");
}

}  // namespace

void AppendFiles::LetGo() {
  // A copy: letting go takes each file off the list.
  const std::vector<FdAppendFile*> owing = owing_;
  for (FdAppendFile* file : owing) file->LetGo();
}

FdAppendFile::~FdAppendFile() {
  (void)Settle();  // a run that is ending anyway: nothing to tell it
  if (fd_ >= 0) calls().Close(fd_);
}

Status FdAppendFile::Lock(bool* fileLock) {
  *fileLock = false;
  if (!fcntlRefused_) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (calls().Lock(fd_, F_SETLK, &lock) == 0) return Status::Ok();
    int error = errno;
    if (error == EAGAIN || error == EACCES || error == EINTR) {
      // Another node holds it: wait, but not for ever, and not past an event,
      // and holding no other lock meanwhile.
      files_.LetGo();
      const int64_t until = WallClock::MonotonicMs() + bounds_.lockTimeoutMs;
      LockTicks ticks;
      for (;;) {
        if (EventPending()) return Interrupted();
        if (WallClock::MonotonicMs() >= until) return LockTimedOut("the lock", bounds_.lockTimeoutMs);
        if (calls().Lock(fd_, F_SETLKW, &lock) == 0) return Status::Ok();
        error = errno;
        if (error != EINTR) break;
      }
    }
    if (!LocksRefused(error)) return Status::Fail(std::string("cannot lock: ") + std::strerror(error));
    fcntlRefused_ = true;
    LogNotice(path_ + ": fcntl locks are refused (" + std::strerror(error) +
                  "); appends are locked with the lock file " + path_ + ".lock",
              false);
  }
  *fileLock = true;
  return TakeLockFile();
}

Status FdAppendFile::TakeLockFile() {
  // As mail spools do over NFS: a file of our own, linked to the lock's
  // name; link() is atomic on the server, and its link count tells the
  // truth even when the answer to link() itself was lost.
  const std::string lockName = path_ + ".lock";
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "host");
  const std::string own = lockName + "." + host + "." + std::to_string(getpid());
  const int64_t until = WallClock::MonotonicMs() + bounds_.lockTimeoutMs;
  for (;;) {
    unlink(own.c_str());
    const int fd = open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return Status::Fail("cannot make the lock file " + lockName + ": " + std::strerror(errno));
    struct stat made {};
    fstat(fd, &made);  // its time is the file server's now
    close(fd);
    const int linked = calls().Link(own.c_str(), lockName.c_str());
    const int error = errno;
    struct stat after {};
    const bool ours = linked == 0 || (stat(own.c_str(), &after) == 0 && after.st_nlink == 2);
    unlink(own.c_str());
    if (ours) return Status::Ok();
    if (error != EEXIST)
      return Status::Fail("cannot make the lock file " + lockName + ": " + std::strerror(error));
    struct stat held {};
    if (stat(lockName.c_str(), &held) == 0) {
      const int64_t ageMs = (int64_t{made.st_mtim.tv_sec} - held.st_mtim.tv_sec) * 1000 +
                            (made.st_mtim.tv_nsec - held.st_mtim.tv_nsec) / 1000000;
      if (ageMs > bounds_.staleLockFileMs) {
        // Left by a door that died holding it: an append takes no time at all.
        unlink(lockName.c_str());
        LogNotice("removed the stale lock file " + lockName, false);
        continue;
      }
    }
    if (EventPending()) return Interrupted();
    if (WallClock::MonotonicMs() >= until) return LockTimedOut("the lock file " + lockName, bounds_.lockTimeoutMs);
    files_.LetGo();
    pollfd wake{WakeFd(), POLLIN, 0};
    if (poll(&wake, WakeFd() >= 0 ? 1 : 0, kLockTickMs) > 0) DrainWake();
  }
}

void FdAppendFile::Unlock(bool fileLock) {
  if (fileLock) {
    unlink((path_ + ".lock").c_str());
    return;
  }
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  calls().Lock(fd_, F_SETLK, &lock);
}

Status FdAppendFile::Append(std::string_view bytes) {
  // Whole or absent: under an exclusive lock (which NFS honours, unlike
  // O_APPEND alone) the write goes to the end as one, and is on the disk
  // before the lock goes; a write or sync that fails is cut back off
  // before the failure is reported. The line before is on the disk before
  // this one is written, so a failure never takes an earlier line with it.
  if (Status s = Settle(); !s.ok) return s;
  bool fileLock = false;
  if (Status s = Lock(&fileLock); !s.ok) return s;
  struct stat st;
  // A FIFO or a device has nothing to sync or cut back.
  const bool regular = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
  int error = 0;
  for (std::string_view rest = bytes; !rest.empty() && error == 0;) {
    const ssize_t n = calls().Write(fd_, rest.data(), rest.size());
    if (n > 0) rest.remove_prefix(static_cast<size_t>(n));
    else if (n == 0) error = EIO;
    else if (errno != EINTR) error = errno;
  }
  if (error == 0 && regular) {
    // The sync is owed: Settle makes it, before the lock goes.
    owed_ = true;
    owedFileLock_ = fileLock;
    owedStart_ = st.st_size;
    files_.owing_.push_back(this);
    return Status::Ok();
  }
  if (error != 0 && regular && ftruncate(fd_, st.st_size) == 0) calls().Sync(fd_);
  Unlock(fileLock);
  if (error != 0) return Status::Fail(std::strerror(error));
  return Status::Ok();
}

Status FdAppendFile::Settle() {
  if (!owed_) {
    Status kept = std::move(kept_);
    kept_ = Status::Ok();
    return kept;
  }
  owed_ = false;
  std::erase(files_.owing_, this);
  int error = 0;
  if (calls().Sync(fd_) != 0) error = errno;
  if (error != 0 && ftruncate(fd_, owedStart_) == 0) calls().Sync(fd_);
  Unlock(owedFileLock_);
  if (error != 0) return Status::Fail(std::strerror(error));
  return Status::Ok();
}

void FdAppendFile::LetGo() {
  if (Status s = Settle(); !s.ok) kept_ = std::move(s);
}

Status FdAppendFile::Close() {
  Status settled = Settle();
  if (fd_ < 0) return settled;
  const int fd = fd_;
  fd_ = -1;
  // Every append was synced: a failure here is reported, and the lines,
  // already on the disk, are left as they are.
  if (calls().Close(fd) != 0 && settled.ok) return Status::Fail(std::strerror(errno));
  return settled;
}

Status OpenLineFile(const std::string& name, std::unique_ptr<LineFile>* file,
                    bool regularOnly, AppendFiles* appends) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = open(ResolveFileName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Status::Fail(std::strerror(errno));
  struct stat st;
  const bool stated = fstat(fd, &st) == 0;
  if (stated && S_ISDIR(st.st_mode)) {
    close(fd);
    return Status::Fail(std::strerror(EISDIR));
  }
  if (regularOnly && (!stated || !S_ISREG(st.st_mode))) {
    close(fd);
    return Status::Fail(kNotRegularFile);
  }
  // A regular file's reads never wait: they are made blocking again.
  if (regularOnly) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto lines = std::make_unique<FdLineFile>(fd, appends);
  if (regularOnly) lines->StopAt(static_cast<uint64_t>(st.st_size));
  *file = std::move(lines);
  return Status::Ok();
}

namespace {

/// Files whose opening or writing may wait on someone else. (A directory
/// is refused by the open itself, and reported as such.)
bool AppendRefused(mode_t mode) { return S_ISFIFO(mode) || S_ISSOCK(mode) || S_ISBLK(mode); }

}  // namespace

Status AppendFiles::Open(const std::string& name, std::unique_ptr<AppendFile>* file,
                         AppendBounds bounds) {
  const std::string resolved = ResolveFileName(name);
  // Without O_NONBLOCK, opening a FIFO waits for a reader that may never come.
  const int fd =
      open(resolved.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  struct stat st;
  if (fd < 0) {
    const int error = errno;
    // A FIFO without a reader refuses a non-blocking open (ENXIO).
    if (stat(resolved.c_str(), &st) == 0 && AppendRefused(st.st_mode))
      return Status::Fail(kNotRegularFile);
    return Status::Fail(std::strerror(error));
  }
  if (fstat(fd, &st) != 0 || AppendRefused(st.st_mode)) {
    close(fd);
    return Status::Fail(kNotRegularFile);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Nodes that reach one shared file through links of their own still
  // meet at one lock file: the one beside the file itself.
  // realpath's own buffer: no PATH_MAX array on the stack, whose pages an
  // idle door would keep.
  char* real = realpath(resolved.c_str(), nullptr);
  const std::string path = real ? std::string(real) : resolved;
  std::free(real);
  *file = std::make_unique<FdAppendFile>(*this, fd, path, bounds);
  return Status::Ok();
}

}  // namespace zarvo
