// SPDX-License-Identifier: MIT
#include "posix/host_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "posix/files.h"
#include "posix/signals.h"

namespace zarvo {

namespace {
// Few: the local screen's own description of standard output.
std::vector<int> gOwn;
}  // namespace

void NoteOwnDescriptor(int fd, bool own) {
  std::erase(gOwn, fd);
  if (own) gOwn.push_back(fd);
}

DropFileSource::DescriptorKind DescribeDescriptor(int fd) {
  using Kind = DropFileSource::DescriptorKind;
  if (IsWakePipe(fd) || std::find(gOwn.begin(), gOwn.end(), fd) != gOwn.end()) return Kind::kOwn;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return Kind::kClosed;
  if (S_ISSOCK(st.st_mode)) return Kind::kSocket;
  if (isatty(fd)) return Kind::kTerminal;
  return Kind::kOther;
}

std::string PosixHostSource::HostSetting(const char* name) {
  const char* value = lookup_(name);
  return value ? value : "";
}

Status PosixHostSource::OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) {
  return OpenLineFile(name, file);
}

int64_t PosixHostSource::UnixSeconds() { return static_cast<int64_t>(time(nullptr)); }

}  // namespace zarvo
