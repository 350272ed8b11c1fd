#include "sysop/line_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "posix/files.h"

namespace zarvo::sysop {

LineSource::LineSource(std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {}

bool LineSource::Open(std::string* error) {
  Status s = OpenLineFile(path_, &file_);
  if (!s.ok) {
    *error = path_ + ": cannot read the " + what_ + ": " + s.message;
    return false;
  }
  // The door's last line may have no line end (a run ended inside an entry).
  const int fd = open(ResolveFileName(path_).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    char last = '\n';
    if (pread(fd, &last, 1, st.st_size - 1) == 1) unterminated_ = last != '\n';
  }
  if (fd >= 0) close(fd);
  return true;
}

LineSource::Result LineSource::Next(std::string* line, std::string* error) {
  bool longer = false, end = false;
  Status s = file_->ReadLine(line, &end, kLongestLine, &longer);
  if (!s.ok) {
    *error = path_ + ": cannot read the " + what_ + ": " + s.message;
    return kError;
  }
  if (end) return kEnd;
  ++number_;
  auto where = [this] { return path_ + " line " + std::to_string(number_); };
  if (longer) {
    *error = where() + " is longer than " + std::to_string(kLongestLine) +
             " bytes: this is no " + what_;
    return kError;
  }
  if (std::memchr(line->data(), 0, line->size())) {
    *error = where() + " holds a NUL byte: a binary file, no " + what_;
    return kError;
  }
  return kLine;
}

}  // namespace zarvo::sysop
