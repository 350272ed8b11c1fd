// SPDX-License-Identifier: MIT
#include "posix/local_screen.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "codec/cp437.h"
#include "posix/files.h"
#include "posix/line_io.h"
#include "posix/locale.h"

namespace zarvo {

namespace {
// Gathered bytes go out once this many have gathered.
constexpr size_t kHoldLimit = 16 * 1024;
}  // namespace

bool ConsoleIsFile(const std::string& console, const std::string& name) {
  const std::string file = ResolveFileName(name);
  struct stat a, b;
  if (stat(console.c_str(), &a) == 0)
    return stat(file.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  // Not there yet: the same place if it is that name in this directory.
  const size_t slash = console.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : console.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? console : console.substr(slash + 1);
  return strcasecmp(base.c_str(), name.c_str()) == 0 && stat(dir.c_str(), &a) == 0 &&
         stat(".", &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Status LocalScreen::OpenStandardOutput(SavedTerminals& saved, std::optional<bool> utf8) {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) != 0)
    return Status::Fail(std::string("cannot open the local screen (standard output): ") +
                        std::strerror(errno));
  fd_ = STDOUT_FILENO;
  const bool terminal = RawOutput(saved, fd_);
  utf8_ = utf8.value_or(terminal && LocaleIsUtf8());
  return Status::Ok();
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
  if (!spectator_) return WriteFd(fd_, bytes, "the local screen");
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

void LocalScreen::CloseSpectator(SavedTerminals* saved) {
  if (fd_ < 0) return;
  // Its settings go back before it is closed, or they would stay changed.
  if (saved) saved->Restore(fd_);
  close(fd_);
  fd_ = -1;
}

Status LocalScreen::Write(std::string_view bytes) {
  if (fd_ < 0) return Status::Ok();
  std::string converted;
  if (utf8_) {
    converted = Cp437ToUtf8(bytes);
    bytes = converted;
  }
  if (!gather_) {
    Status s = Flush();
    return s.ok ? Out(bytes) : s;
  }
  held_.append(bytes);
  if (held_.size() >= kHoldLimit) return Flush();
  return Status::Ok();
}

Status LocalScreen::Flush() {
  if (held_.empty() || fd_ < 0) return Status::Ok();
  // Written from where they were held, which keeps its room for the next.
  Status s = Out(held_);
  held_.clear();
  return s;
}

Status LocalScreen::Close(SavedTerminals& saved) {
  Status s = Flush();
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
  fd_ = -1;
  if (!note_.empty()) {
    LogNotice(note_, false);
    note_.clear();
  }
  return s;
}

}  // namespace zarvo
