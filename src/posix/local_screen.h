// SPDX-License-Identifier: MIT
// The local screen: the door's own standard output, or a spectator that
// ZARVO_CONSOLE names when the caller is on standard output. A spectator is
// written without ever waiting, so it can neither stall nor end the
// caller's run. Standard output is waited for, but in slices the door's
// events break, and one that takes nothing for the remote line's time-out is
// dropped as a spectator is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "posix/system_log.h"
#include "posix/terminal_settings.h"

namespace zarvo {

/// True when the spectator's file `path` (ZARVO_CONSOLE) is the file
/// `name` of the current directory, or the path it will be created at.
bool SpectatorIsFile(const std::string& path, const std::string& name);

class AppendFiles;

class LocalScreen {
 public:
  /// Let go of before a screen that takes nothing makes the door wait.
  void LetGoBeforeWaits(AppendFiles* appends) { appends_ = appends; }
  /// The door's standard output. `utf8`: the setting, if given.
  /// `stallMs`: how long it may take nothing before it is dropped.
  /// `later`: its terminal settings and code page are left until its
  /// first byte goes out, so a remote line opened meanwhile is greeted
  /// without waiting for the locale; what it is given until then is held.
  Status OpenStandardOutput(SavedTerminals& saved, std::optional<bool> utf8, int stallMs,
                            bool later = false);
  /// A spectator at `path`; one that cannot be opened (a FIFO without its
  /// reader) leaves the door without a local screen, noted in the log.
  void OpenSpectator(const std::string& path, SavedTerminals& saved, std::optional<bool> utf8);

  /// While on, bytes are gathered and go out at Flush (or at a size bound).
  void Gather(bool on) {
    gather_ = on;
    gatheredOnce_ = gatheredOnce_ || on;
  }
  /// Bytes are held that would have gone out by now; a screen not yet set
  /// up waits for the caller's bytes instead.
  bool pending() const { return !held_.empty() && !later_; }
  bool spectator() const { return spectator_; }
  /// The screen shows code page 437 in UTF-8.
  bool utf8() {
    SetUp();
    return utf8_;
  }

  /// What a screen that takes too little cannot take yet stays held, in
  /// order, for the next write: the door acts on its events meanwhile.
  Status Write(std::string_view bytes);
  Status Flush();
  /// What was written before the remote line opened, on a screen set up
  /// late: it goes out before a report, where it went out before.
  Status FlushEarly();
  /// The door is on its way out: from here a screen that takes nothing is
  /// waited for within the closing grace only.
  void Closing();
  /// Writes what is held, says once how many bytes a spectator dropped,
  /// puts back the settings of a terminal the door opened, closes it.
  Status Close(SavedTerminals& saved);

 private:
  /// Without waiting on a spectator, dropping what it does not take.
  Status Out(std::string_view bytes);
  /// To standard output, waiting one slice at most; *taken: how many went.
  Status Send(std::string_view bytes, size_t* taken);
  /// Writes from the front of held_ what the screen takes.
  Status SendHeld();
  /// Standard output took nothing for too long: nothing more goes to it.
  void Drop(const std::string& why);
  void CloseSpectator(SavedTerminals* saved);
  /// Standard output's settings, code page and own description, for a
  /// screen opened `later`; what it holds is then converted.
  void SetUp();

  AppendFiles* appends_ = nullptr;
  int fd_ = -1;
  int out_ = -1;           // standard output's own non-blocking description, or fd_
  bool ownOut_ = false;
  bool socket_ = false;
  int savedFlags_ = -1;    // standard output's flags to put back, when changed
  int stallMs_ = 60000;
  int64_t waitedMs_ = 0;   // waited since the screen last took a byte
  int64_t graceUntilMs_ = -1;
  bool owned_ = false;
  bool utf8_ = false;
  bool spectator_ = false;
  std::string name_;
  bool gather_ = false;
  bool gatheredOnce_ = false;
  // Opened to be set up at its first byte: held_ is still unconverted, and
  // its first early_ bytes were written before anything was gathered.
  bool later_ = false;
  size_t early_ = 0;
  std::optional<bool> utf8Setting_;
  SavedTerminals* setUpSaved_ = nullptr;
  std::string held_;
  size_t dropped_ = 0;
  std::string note_;             // for the system log at the end
  SavedTerminals* saved_ = nullptr;  // to put a vanished spectator's settings back
};

}  // namespace zarvo
