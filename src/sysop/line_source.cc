#include "sysop/line_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "terminal/posix_files.h"

namespace zarvo::sysop {

LineSource::LineSource(std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {}

bool LineSource::Open(std::string* error) {
  std::string why;
  file_ = OpenLineFile(path_, &why);
  if (!file_) {
    *error = path_ + ": cannot read the " + what_ + ": " + why;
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
  std::string why;
  bool longer = false;
  switch (file_->ReadLine(line, &why, kLongestLine, &longer)) {
    case LineFile::kLine:
      break;
    case LineFile::kEnd:
      return kEnd;
    case LineFile::kError:
      *error = path_ + ": cannot read the " + what_ + ": " + why;
      return kError;
  }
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
