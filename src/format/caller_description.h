// SPDX-License-Identifier: MIT
// The caller and the remote line the caller is on, as every drop file
// describes them: one description the drop-file readers fill, the run keeps
// and the platform opens the remote line from.
#pragma once

#include <string>

namespace zarvo {

/// The largest descriptor a drop file or a setting (ZARVO_COM<n>=fd:N) may
/// name, so that every way of naming one agrees.
inline constexpr long kMaxDescriptor = 1 << 20;

struct CallerDescription {
  std::string userName;      // trailing blanks dropped, otherwise as in the file
  std::string graphicsFlag;  // "TRUE" for ANSI or better, otherwise "FALSE"
  std::string baudText;      // as in the drop file; "0" means the local keyboard
  std::string portText;      // the COM port number as text; empty when none is named
  bool localMode = false;    // the caller sits at the local keyboard
  /// A descriptor the host passed for the remote line (DOOR32.SYS), or -1:
  /// the remote line is then the port named by portText.
  int remoteFd = -1;
  bool remoteIsTelnet = false;  // that descriptor is a telnet connection
  bool remoteIsStdio = false;   // the caller is on standard input and output
  std::string remotePath;       // a serial device the drop file names instead of a port, or ""
  /// Where the drop file names the port, for reports ("SFDOORS.DAT line 6").
  std::string portSource;
  int charsetUtf8 = -1;  // the caller's code page the drop file gives: 1 UTF-8, 0 CP437, -1 none
  int screenWidth = 0;   // the caller's screen the drop file gives (BBSDEV.DRP); 0: none
  int screenHeight = 0;
};

}  // namespace zarvo
