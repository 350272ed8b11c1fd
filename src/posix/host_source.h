// SPDX-License-Identifier: MIT
// The host's side of the machine as the door reads it at start-up: the
// environment, the descriptors the host left open, the drop file. The door's
// platform and zarvo-sysop host both read through it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/platform.h"
#include "posix/settings.h"

namespace zarvo {

/// What descriptor `fd` of this process is; kOwn for the door's wake-up pipe
/// and any other the door opened for itself and noted.
DropFileSource::DescriptorKind DescribeDescriptor(int fd);
/// Notes (or, with `own` false, forgets) a descriptor the door opened for
/// itself, so that no setting can make it the remote line.
void NoteOwnDescriptor(int fd, bool own);

class PosixHostSource : public DropFileSource {
 public:
  explicit PosixHostSource(SettingLookup lookup) : lookup_(std::move(lookup)) {}
  std::string DropFilePath() override { return HostSetting("ZARVO_DROPFILE"); }
  std::string HostSetting(const char* name) override;
  DescriptorKind InheritedDescriptor(int fd) override { return DescribeDescriptor(fd); }
  Status OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) override;
  int64_t UnixSeconds() override;
  /// Kept for the sysop, in the order said.
  void Warn(const std::string& text) override { warnings_.push_back(text); }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  SettingLookup lookup_;
  std::vector<std::string> warnings_;
};

}  // namespace zarvo
