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
  Terminal(Platform& platform, ExitPaths& exits, const RunFacts& facts)
      : platform_(platform), exits_(exits), facts_(facts) {}

  void OpenLocalConsole();
  void OpenRemoteLine();
  /// Sends text (each CR followed by LF) and, if asked, a line end. Does
  /// nothing in local mode or before the line is open.
  void RemoteWrite(std::string_view text, bool lineEnd);
  /// Writes text and, if asked, CR LF to the local screen.
  void LocalWrite(std::string_view text, bool lineEnd);
  /// The same line to the caller, then to the local screen.
  void MirrorLine(std::string_view text);
  /// Waits for one character from the caller; a failed read ends the door
  /// through InputFailure and never returns.
  unsigned char ReadRemoteChar();
  void CloseRemoteLine();
  void CloseLocalConsole();

  bool LocalMode() const { return facts_.LocalMode(); }
  bool remoteOpen() const { return remoteOpen_; }
  bool consoleOpen() const { return consoleOpen_; }

 private:
  RemoteSpec Spec() const;

  Platform& platform_;
  ExitPaths& exits_;
  const RunFacts& facts_;
  bool remoteOpen_ = false;
  bool consoleOpen_ = false;
};

/// Port number named by the port text ("1" is COM1), or 0 when the text is
/// not one to four decimal digits without a leading zero.
int PortNumber(const std::string& portText);

}  // namespace zarvo
