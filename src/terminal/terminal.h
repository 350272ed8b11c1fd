// SPDX-License-Identifier: MIT
// The door's two screen channels: the remote line (RemoteWrite) and the
// local screen (LocalWrite). Every write and every one-character read makes
// an event poll first, so no stage has to remember it.
#pragma once

#include <deque>
#include <functional>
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
  /// nothing in local mode or before the remote line is open.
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
  /// remote line does not hold the door, and a failure shows at the next write or
  /// wait, as it would have without this.
  void Push();
  /// Waits for one character from the caller; a failed read ends the door
  /// through InputFailure and never returns.
  unsigned char ReadRemoteChar();
  void CloseRemoteLine();
  void CloseLocalConsole();
  /// The door is on its way out: from here on the remote line gets only a
  /// short grace per write, and a remote line that is gone or stalled is left
  /// alone while the local screen still gets its lines.
  void SetClosing() {
    closing_ = true;
    screens_.LocalClosing();
  }

  /// The caller's screen as far as the door knows it: the settings', then
  /// what the caller's terminal told.
  const CallerScreen& screen() const { return screen_; }
  /// A size the caller's terminal told; one the door cannot draw for is
  /// not taken.
  void TakeScreenSize(int width, int height);
  /// With the size learnt from the terminal: takes in what it told in the
  /// bytes already read (keys among them are kept for ReadRemoteChar).
  void CatchUpWithTerminal() {
    if (screen_.autoSize) CatchUp();
  }
  /// The caller is sent, and types, code page 437 in UTF-8 from here on
  /// (or not).
  void SetRemoteUtf8(bool utf8);
  /// From here on cursor position reports are looked for.
  void WatchCursorReports() { screens_.WatchCursorReports(); }
  /// True when the remote line speaks telnet.
  bool RemoteSpeaksTelnet() { return !LocalMode() && remoteOpen_ && screens_.RemoteSpeaksTelnet(); }
  /// Bytes for the caller's terminal alone, as they are (nothing in local
  /// mode).
  void SendToTerminal(std::string_view bytes);
  /// Reads the caller's input for up to timeoutMs, until `enough` says
  /// the terminal told what was asked; keys typed meanwhile are kept, in
  /// order, for ReadRemoteChar. Returns everything the terminal told.
  TerminalReports AwaitReports(Clock& clock, int timeoutMs,
                               const std::function<bool(const TerminalReports&)>& enough);

  bool LocalMode() const { return facts_.LocalMode(); }
  bool remoteOpen() const { return remoteOpen_; }
  bool localScreenOpen() const { return localScreenOpen_; }

 private:
  const CallerDescription& Request() const;
  void CatchUp();
  /// Sends wire bytes, acting on events between the pieces the remote line takes.
  void Send(std::string wire);

  Screens& screens_;
  ExitPaths& exits_;
  const RunFacts& facts_;
  bool remoteOpen_ = false;
  bool localScreenOpen_ = false;
  bool closing_ = false;
  bool remoteGone_ = false;  // lost or stalled while closing: nothing more is sent
  bool localMidRow_ = false;  // the local screen's last byte left the cursor inside a row
  CallerScreen screen_;
  std::deque<unsigned char> typedAhead_;  // keys read while the door asked the terminal
  // The rest of a write an event interrupted; a write made while acting on
  // that event sends it first, so the caller's bytes keep their order.
  std::string unsent_;
};

}  // namespace zarvo
