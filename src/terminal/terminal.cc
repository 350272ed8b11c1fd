// SPDX-License-Identifier: MIT
#include "terminal/terminal.h"

#include <algorithm>

namespace zarvo {

const CallerDescription& Terminal::Request() const { return facts_.dropInfo; }

void Terminal::OpenLocalConsole() {
  screen_ = facts_.screen;
  exits_.EventPoll();
  Status s = screens_.OpenLocal(Request());
  if (!s.ok) exits_.Fail(s.message);
  localScreenOpen_ = true;
}

void Terminal::OpenRemoteLine() {
  screen_ = facts_.screen;
  exits_.EventPoll();
  Status s = screens_.OpenRemote(Request());
  if (!s.ok) {
    exits_.EventPoll();  // a signal that broke off the opening ends the door its own way
    exits_.Fail(s.message);
  }
  remoteOpen_ = true;
}

void Terminal::RemoteWrite(std::string_view text, bool lineEnd) {
  exits_.EventPoll();
  if (LocalMode() || !remoteOpen_) return;
  std::string wire;
  wire.reserve(text.size() + 2);
  for (char c : text) {
    wire += c;
    if (c == '\r') wire += '\n';
  }
  if (lineEnd) wire += "\r\n";
  Send(std::move(wire));
}

void Terminal::Send(std::string wire) {
  if (remoteGone_) return;
  std::string bytes = std::move(unsent_);
  unsent_.clear();
  bytes += wire;
  std::string_view rest = bytes;
  for (;;) {
    size_t sent = 0;
    Status s = screens_.RemoteWrite(rest, &sent, closing_ ? kClosingGraceMs : -1);
    rest.remove_prefix(std::min(sent, rest.size()));
    if (!s.ok) {
      if (closing_ && s.remoteLost) {
        remoteGone_ = true;
        return;
      }
      if (s.remoteLost) exits_.InputFailure(s.message);
      exits_.Fail(s.message);
    }
    if (rest.empty()) return;
    unsent_.assign(rest);
    exits_.WaitingToWrite();
    // A write made by the event (a minute warning) has sent the rest.
    if (unsent_.empty()) return;
    bytes = std::move(unsent_);
    unsent_.clear();
    rest = bytes;
  }
}

void Terminal::LocalWrite(std::string_view text, bool lineEnd) {
  exits_.EventPoll();
  if (!localScreenOpen_) return;
  Status s = lineEnd ? screens_.LocalWrite(std::string(text) + "\r\n")
                     : screens_.LocalWrite(text);
  if (!s.ok) exits_.Fail(s.message);
  if (lineEnd)
    localMidRow_ = false;
  else if (!text.empty())
    localMidRow_ = text.back() != '\n' && text.back() != '\f';
}

void Terminal::LocalNewRow() {
  if (localMidRow_) LocalWrite("", true);
}

void Terminal::Flush() {
  if (remoteGone_) return;
  for (;;) {
    bool done = false;
    Status s = screens_.FlushOutput(closing_ ? kClosingGraceMs : -1, &done);
    if (s.remoteLost && closing_) {
      remoteGone_ = true;
      return;
    }
    if (s.remoteLost) exits_.InputFailure(s.message);
    if (!s.ok) exits_.Fail(s.message);
    if (done) return;
    exits_.WaitingToWrite();
  }
}

void Terminal::Push() {
  if (remoteGone_) return;
  bool done = false;
  (void)screens_.FlushOutput(closing_ ? kClosingGraceMs : -1, &done);
}

void Terminal::MirrorLine(std::string_view text) {
  RemoteWrite(text, true);
  LocalWrite(text, true);
}

void Terminal::TakeScreenSize(int width, int height) {
  if (!UsableSize(width, height)) return;
  screen_.width = width;
  screen_.height = height;
}

void Terminal::SetRemoteUtf8(bool utf8) {
  exits_.EventPoll();
  if (LocalMode() || !remoteOpen_) return;
  Status s = screens_.SetRemoteUtf8(utf8);
  if (s.remoteLost) exits_.InputFailure(s.message);
  if (!s.ok) exits_.Fail(s.message);
}

void Terminal::SendToTerminal(std::string_view bytes) {
  exits_.EventPoll();
  if (LocalMode() || !remoteOpen_) return;
  Status s = screens_.SendToTerminal(bytes);
  if (s.remoteLost) exits_.InputFailure(s.message);
  if (!s.ok) exits_.Fail(s.message);
}

TerminalReports Terminal::AwaitReports(Clock& clock, int timeoutMs,
                                       const std::function<bool(const TerminalReports&)>& enough) {
  TerminalReports told;
  if (LocalMode() || !remoteOpen_) return told;
  const int64_t due = clock.MonotonicMs() + timeoutMs;
  for (;;) {
    exits_.EventPoll();
    const int64_t left = due - clock.MonotonicMs();
    int byte = -1;
    Status s = screens_.ReadRemote(left > 0 ? static_cast<int>(left) : 0, &byte);
    if (s.remoteLost) exits_.InputFailure(s.message);
    if (!s.ok) exits_.Fail(s.message);
    if (byte >= 0) typedAhead_.push_back(static_cast<unsigned char>(byte));
    const TerminalReports r = screens_.TakeTerminalReports();
    if (r.windowSize) {
      told.windowSize = true;
      told.width = r.width;
      told.height = r.height;
    }
    told.windowSizeRefused = told.windowSizeRefused || r.windowSizeRefused;
    if (r.cursor) {
      told.cursor = true;
      told.row = r.row;
      told.column = r.column;
    }
    if (enough(told) || left <= 0) return told;
  }
}

void Terminal::CatchUp() {
  if (LocalMode() || !remoteOpen_) return;
  int byte = -1;
  do {
    exits_.EventPoll();
    Status s = screens_.ReadRemote(0, &byte);
    if (s.remoteLost) exits_.InputFailure(s.message);
    if (!s.ok) exits_.Fail(s.message);
    if (byte >= 0) typedAhead_.push_back(static_cast<unsigned char>(byte));
    const TerminalReports r = screens_.TakeTerminalReports();
    if (r.windowSize) TakeScreenSize(r.width, r.height);
  } while (byte >= 0);
}

unsigned char Terminal::ReadRemoteChar() {
  exits_.WaitingForKey(true);
  if (!typedAhead_.empty()) {
    const unsigned char key = typedAhead_.front();
    typedAhead_.pop_front();
    exits_.WaitingForKey(false);
    exits_.EventPoll();
    return key;
  }
  for (;;) {
    // Back because the remote line took too little of what was written: a wait
    // to write, not for a key.
    if (screens_.RemoteOutputWaiting()) exits_.WaitingToWrite();
    else exits_.EventPoll();
    int byte = -1;
    Status s = screens_.ReadRemote(exits_.WaitTimeoutMs(), &byte);
    if (s.remoteLost) exits_.InputFailure(s.message);
    if (!s.ok) exits_.Fail(s.message);
    // A window size the client tells mid-run counts from the next row drawn.
    if (screen_.autoSize) {
      const TerminalReports r = screens_.TakeTerminalReports();
      if (r.windowSize) TakeScreenSize(r.width, r.height);
    }
    if (byte >= 0) {
      exits_.WaitingForKey(false);
      exits_.EventPoll();
      return static_cast<unsigned char>(byte);
    }
  }
}

void Terminal::CloseRemoteLine() {
  int hold = 0;
  const std::string& port = facts_.dropInfo.portText;
  if (port == "1") hold = 1;
  if (port == "2") hold = 2;
  if (remoteOpen_ || hold) screens_.CloseRemote(hold);
  remoteOpen_ = false;
  unsent_.clear();
}

void Terminal::CloseLocalConsole() {
  if (!localScreenOpen_) return;
  localScreenOpen_ = false;
  Status s = screens_.CloseLocal();
  if (!s.ok) exits_.Fail(s.message);
}

}  // namespace zarvo
