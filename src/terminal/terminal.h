// SPDX-License-Identifier: MIT
// The door's two screen channels: the caller's line (RemoteLine) and the
// local screen (LocalConsole). Every write and every one-character read makes
// an event poll first, so no stage has to remember it.
#pragma once

#include <string>
#include <string_view>

#include "core/exits.h"
#include "core/platform.h"
#include "core/run_facts.h"

namespace zarvo {

class Terminal {
 public:
  /// `facts` is read when the channels open, so it may be filled after this.
  Terminal(Screens& screens, ExitPaths& exits, const RunFacts& facts)
      : screens_(screens), exits_(exits), facts_(facts) {}

  void OpenLocalConsole();
  void OpenRemoteLine();
  /// Sends text (each CR followed by LF) and, if asked, a line end. Does
  /// nothing in local mode or before the line is open.
  void RemoteWrite(std::string_view text, bool lineEnd);
  /// Writes text and, if asked, CR LF to the local screen.
  void LocalWrite(std::string_view text, bool lineEnd);
  /// The same line to the caller, then to the local screen.
  void MirrorLine(std::string_view text);
  /// Ends the local screen's row when its cursor stands inside one, so
  /// that what follows starts a row of its own.
  void LocalNewRow();
  /// What was written reaches both screens now, the caller's first.
  void Flush();
  /// The next message goes to the local screen first: what was written
  /// before it reaches both screens now, so it cannot come after.
  void LocalFirst() { Flush(); }
  /// What is gathered for both screens goes out now, in one try: a slow
  /// line does not hold the door, and a failure shows at the next write or
  /// wait, as it would have without this.
  void Push();
  /// Waits for one character from the caller; a failed read ends the door
  /// through InputFailure and never returns.
  unsigned char ReadRemoteChar();
  void CloseRemoteLine();
  void CloseLocalConsole();
  /// The door is on its way out: from here on the caller's line gets only a
  /// short grace per write, and a line that is gone or stalled is left
  /// alone while the local screen still gets its lines.
  void SetClosing() {
    closing_ = true;
    screens_.ConsoleClosing();
  }

  bool LocalMode() const { return facts_.LocalMode(); }
  bool remoteOpen() const { return remoteOpen_; }
  bool consoleOpen() const { return consoleOpen_; }

 private:
  const CallerLine& Request() const;
  /// Sends wire bytes, acting on events between the pieces the line takes.
  void Send(std::string wire);

  Screens& screens_;
  ExitPaths& exits_;
  const RunFacts& facts_;
  bool remoteOpen_ = false;
  bool consoleOpen_ = false;
  bool closing_ = false;
  bool remoteGone_ = false;  // lost or stalled while closing: nothing more is sent
  bool localMidRow_ = false;  // the local screen's last byte left the cursor inside a row
  // The rest of a write an event interrupted; a write made while acting on
  // that event sends it first, so the caller's bytes keep their order.
  std::string unsent_;
};

}  // namespace zarvo
