// SPDX-License-Identifier: MIT
#include "sysop/msgid_serial.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zarvo::sysop {

namespace {

// The file's text: eight hex digits and a line end, rewritten in place.
constexpr size_t kRecord = 9;

/// The serial the file's text holds; false when it holds none.
bool ParseSerial(const char* text, size_t size, uint32_t* serial) {
  if (size < 8) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < 8; ++i) {
    const char c = text[i];
    const int d = c >= '0' && c <= '9' ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *serial = v;
  return true;
}

}  // namespace

std::string MsgidSerialFile(const std::string& directory) {
  std::string d = directory;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  const size_t slash = d.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : d.substr(0, slash);
  return parent + (parent.back() == '/' ? "" : "/") + ".zarvo-msgid";
}

Status ReserveMsgidSerials(const std::string& serialFile, uint32_t count, time_t now,
                           uint32_t* first) {
  const auto fail = [&](int code) {
    return Status::Fail(serialFile + ": " + std::strerror(code));
  };
  if (count == 0) {
    *first = static_cast<uint32_t>(now);
    return Status::Ok();
  }
  const int fd = open(serialFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail(errno);
  // A whole-file record lock: the one NFS's lock manager carries too.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (fcntl(fd, F_SETLKW, &lock) != 0) {
    if (errno == EINTR) continue;
    const int code = errno;
    close(fd);
    return fail(code);
  }
  char text[kRecord + 1] = {};
  ssize_t got;
  do {
    got = pread(fd, text, kRecord, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int code = errno;
    close(fd);
    return fail(code);
  }
  uint32_t last = 0;
  const bool held = ParseSerial(text, static_cast<size_t>(got), &last);
  const auto floor = static_cast<uint32_t>(now);
  // Unsigned difference: the serials may wrap past 2^32 and still rise.
  uint32_t next = held && static_cast<int32_t>(last + 1 - floor) > 0 ? last + 1 : floor;
  char record[kRecord + 1];
  std::snprintf(record, sizeof record, "%08x\n", next + count - 1);
  ssize_t put;
  do {
    put = pwrite(fd, record, kRecord, 0);
  } while (put < 0 && errno == EINTR);
  const int code = put == static_cast<ssize_t>(kRecord) ? (fsync(fd) == 0 ? 0 : errno)
                   : put < 0                           ? errno
                                                       : EIO;
  // Closing the descriptor lets the lock go.
  if (close(fd) != 0 && code == 0) return fail(errno);
  if (code != 0) return fail(code);
  *first = next;
  return Status::Ok();
}

}  // namespace zarvo::sysop
