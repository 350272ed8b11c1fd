// SPDX-License-Identifier: MIT
// The caller's keys: the wait for the remote line's next bytes (a woken blocking
// read, else epoll, else poll) and their decoding into what the door reads
// (telnet commands out, the local keyboard's erase character, cursor and
// function key sequences).
#pragma once

#include "core/platform.h"
#include "codec/cp437.h"
#include "codec/cursor_report.h"
#include "codec/key_filter.h"
#include "codec/telnet.h"
#include "posix/remote_io.h"
#include "posix/unique_fd.h"
#include "posix/woken_read.h"

namespace zarvo {

class Input {
 public:
  /// How the remote line's bytes become keys.
  struct Decoding {
    bool keyboard = false;     // the local keyboard, whose `erase` is Backspace
    unsigned char erase = 127;
    bool telnet = false;       // telnet commands are taken out first
    /// The remote line may be read blocking (see woken_read.h); else the door waits
    /// in epoll.
    bool wokenRead = true;
    /// The keys come in UTF-8 and are read as code page 437.
    bool utf8Keys = false;
  };

  /// Reads the keys as UTF-8 (the letters of code page 437) from here on.
  void SetUtf8Keys(bool on) { decoding_.utf8Keys = on; }
  /// Watches the input for what the terminal tells (window sizes, cursor
  /// position reports) from here on; else they are dropped unlooked at.
  void WatchReports() { watch_ = true; }
  /// What the caller's terminal told since the last call.
  TerminalReports TakeReports();
  /// True while something the terminal told is untaken.
  bool ReportsWaiting() const { return watch_ && (telnetIn_.SizeNews() || cursorIn_.told()); }

  /// Decodes from here on as `decoding` says.
  void Start(const Decoding& decoding) { decoding_ = decoding; }

  /// True while bytes read are not yet decoded.
  bool pending() const { return !pending_.empty(); }
  /// The next byte read turned into what the door reads, or -1 when it
  /// makes no character (telnet commands, cursor-key sequences).
  int Decode();
  /// True once after the caller's telnet client asked whether the door is
  /// still there.
  bool TakeAreYouThere();

  /// Waits up to timeoutMs (-1: no limit) for the next bytes of `fd` and
  /// keeps them to be decoded. Ok with nothing kept when the time ran out
  /// or a signal woke the wait; a lost remote line when `fd` ended or failed.
  Status Wait(int fd, int timeoutMs);

  /// Forgets the wait set, the blocking reader and the bytes not decoded.
  void Close();

 private:
  /// Waits in epoll (poll for a descriptor epoll does not take); false when
  /// the time ran out.
  bool WaitForInput(int fd, int timeoutMs, bool* lineReady, bool* woken);
  bool UseWokenRead(int fd);
  Status ReadWoken(int timeoutMs);

  Decoding decoding_;
  TelnetFilter telnetIn_;
  bool areYouThere_ = false;
  KeyFilter keysIn_;
  Utf8Keys utf8In_;
  bool watch_ = false;
  CursorReportScanner cursorIn_;
  InputBuffer pending_;
  UniqueFd waitSet_;          // epoll set of the remote line and the wake-up pipe
  bool pollInstead_ = false;  // the remote line is one epoll does not take
  WokenRead wokenRead_;
  bool wokenTried_ = false;
};

}  // namespace zarvo
