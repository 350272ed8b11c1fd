// SPDX-License-Identifier: MIT
// The remote line: a serial device, a descriptor the host handed over,
// standard input and output, a TCP connection the door makes, or the local
// keyboard in local mode. It owns the descriptors it opened and closes them
// in one teardown; the host's descriptors stay the host's.
#pragma once

#include <string>

#include "core/platform.h"
#include "format/caller_description.h"
#include "posix/remote_plan.h"
#include "posix/remote_writer.h"
#include "posix/settings.h"
#include "posix/terminal_settings.h"
#include "posix/unique_fd.h"

namespace zarvo {

class RemoteLine {
 public:
  RemoteLine(const SettingLookup& lookup, const Settings& settings, SavedTerminals& saved)
      : lookup_(lookup), settings_(settings), saved_(saved) {}
  RemoteLine(const RemoteLine&) = delete;
  RemoteLine& operator=(const RemoteLine&) = delete;
  ~RemoteLine() { Close(0); }

  /// Opens the remote line the drop file describes, sets up the local keyboard
  /// for it and attaches the writer; a telnet remote line is offered the door's
  /// options. On a failure the remote line is not open (the keyboard may be set
  /// up already: its settings are kept in `saved`).
  Status Open(const CallerDescription& caller);

  /// True from a successful open until Close.
  bool open() const { return kind_ != Kind::kNone; }
  /// The local keyboard stands for the caller (local mode).
  bool keyboard() const { return kind_ == Kind::kKeyboard; }
  /// The caller is on the door's standard input and output.
  bool onStandardStreams() const { return kind_ == Kind::kStdio; }
  /// Where the caller's keys are read, or -1 when the remote line is not open.
  int in() const;
  bool telnet() const { return telnet_; }
  /// Sends bytes exactly as given, past the code page and telnet escaping.
  Status SendRaw(std::string_view bytes);
  /// Sends code page 437 in UTF-8 (or not) from here on; nothing may be
  /// waiting to be sent.
  void SetUtf8(bool utf8);
  /// The caller is sent code page 437 in UTF-8.
  bool utf8() const { return plan_.remoteUtf8; }
  /// The local keyboard's erase character (local mode).
  unsigned char erase() const { return erase_; }
  /// Writes to the caller; not attached in local mode.
  RemoteWriter& writer() { return writer_; }
  /// Let go of before the remote line makes the door wait.
  void LetGoBeforeWaits(AppendFiles* appends) {
    appends_ = appends;
    writer_.LetGoBeforeWaits(appends);
  }

  /// The teardown of the remote line: the writer lets go, a serial port keeps DTR
  /// and RTS up when `holdPort` is not 0 and closes, a connection the door
  /// made closes. In local mode the modem lines of COM`holdPort` are held
  /// up all the same. Closing again does nothing.
  void Close(int holdPort);

  /// Keys the sysop typed at the local keyboard while a caller was
  /// connected are dropped, so they are not left to the host.
  void DropSysopKeys();

 private:
  enum class Kind { kNone, kKeyboard, kSerial, kStdio, kSocket };

  Status OpenSerial(const std::string& path, const std::string& baudText);
  /// `fd`: the socket or terminal the remote line is; `telnet`: whether it speaks
  /// telnet unless ZARVO_TELNET says, none: when it is a socket.
  Status OpenDescriptor(int fd, std::optional<bool> telnet);
  Status OpenTcp(const RemoteMapping& mapping);
  /// Where the door writes to the caller, or -1.
  int out() const;
  void AttachWriter();

  const SettingLookup& lookup_;
  const Settings& settings_;
  SavedTerminals& saved_;

  Kind kind_ = Kind::kNone;
  RemotePlan plan_;   // what was opened; a handed-over descriptor is its fd
  UniqueFd owned_;    // the serial device or the connection the door opened
  bool telnet_ = false;
  unsigned char erase_ = 127;
  bool sysopKeyboard_ = false;  // standard input is the sysop's, unread
  RemoteWriter writer_;
  AppendFiles* appends_ = nullptr;
};

}  // namespace zarvo
