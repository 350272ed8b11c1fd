// SPDX-License-Identifier: MIT
// The local screen: the door's own standard output, or a spectator that
// ZARVO_CONSOLE names when the caller is on standard output. A spectator is
// written without ever waiting, so it can neither stall nor end the
// caller's run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "posix/system_log.h"
#include "posix/terminal_settings.h"

namespace zarvo {

/// True when the local screen's file `console` (ZARVO_CONSOLE) is the file
/// `name` of the current directory, or the path it will be created at.
bool ConsoleIsFile(const std::string& console, const std::string& name);

class LocalScreen {
 public:
  /// The door's standard output. `utf8`: the setting, if given.
  Status OpenStandardOutput(SavedTerminals& saved, std::optional<bool> utf8);
  /// A spectator at `path`; one that cannot be opened (a FIFO without its
  /// reader) leaves the door without a local screen, noted in the log.
  void OpenSpectator(const std::string& path, SavedTerminals& saved, std::optional<bool> utf8);

  /// While on, bytes are gathered and go out at Flush (or at a size bound).
  void Gather(bool on) { gather_ = on; }
  bool pending() const { return !held_.empty(); }
  bool spectator() const { return spectator_; }
  /// The screen shows code page 437 in UTF-8.
  bool utf8() const { return utf8_; }

  Status Write(std::string_view bytes);
  Status Flush();
  /// Writes what is held, says once how many bytes a spectator dropped,
  /// puts back the settings of a terminal the door opened, closes it.
  Status Close(SavedTerminals& saved);

 private:
  /// In full on standard output; without waiting on a spectator, dropping
  /// what it does not take.
  Status Out(std::string_view bytes);
  void CloseSpectator(SavedTerminals* saved);

  int fd_ = -1;
  bool owned_ = false;
  bool utf8_ = false;
  bool spectator_ = false;
  std::string name_;
  bool gather_ = false;
  std::string held_;
  size_t dropped_ = 0;
  std::string note_;             // for the system log at the end
  SavedTerminals* saved_ = nullptr;  // to put a vanished spectator's settings back
};

}  // namespace zarvo
