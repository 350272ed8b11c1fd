// SPDX-License-Identifier: MIT
// The door's settings from the environment, parsed by pure code so that
// every form is tested as a table.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/platform.h"
#include "format/answer_layout.h"

namespace zarvo {

/// Looks a setting up by name; nullptr when it is not set.
using SettingLookup = std::function<const char*(const char*)>;
/// The process environment.
SettingLookup EnvironmentLookup();

/// What a port of the drop file stands for (ZARVO_COM<n>).
struct RemoteMapping {
  enum class Kind { kDevice, kStdio, kFd, kTcp };
  Kind kind = Kind::kDevice;
  std::string text;  // the setting's value, for reports
  std::string path;  // kDevice
  int fd = -1;       // kFd
  std::string host;  // kTcp
  std::string port;  // kTcp
};

/// Parses the value of the setting `name`: "stdio", "fd:<N>",
/// "tcp:<host>:<port>" (where $NAME or ${NAME} stands for that setting, as
/// in tcp:127.0.0.1:$PORT) or a device path. A failure names the setting.
Status ParseLineMapping(const std::string& name, const std::string& value, RemoteMapping* out,
                        const SettingLookup& lookup = nullptr);

/// The machine's serial ports: COM<n> is this followed by n - 1.
inline constexpr const char* kSerialDevicePrefix = "/dev/ttyS";

/// The mapping of port COM<port>: ZARVO_COM<port>, else the machine's
/// serial port numbered port - 1.
Status PortMapping(const SettingLookup& lookup, int port, RemoteMapping* out);

/// "on"/"off" in their usual spellings (1, yes, true / 0, no, false), any
/// case; nothing for anything else.
std::optional<bool> ParseOnOff(const std::string& value);

/// A character set name: true for UTF-8, false for code page 437, nothing
/// for anything else (any case: "utf8", "UTF-8", "cp437").
std::optional<bool> ParseUtf8Charset(const std::string& value);

/// The longest time a setting in seconds may give: a day.
inline constexpr int kMaxSeconds = 86400;

/// A whole number of seconds (decimal digits only, at most a day); nothing
/// for anything else.
std::optional<int> ParseSeconds(const std::string& value);

/// The ports whose ZARVO_COM<n> is checked before the door starts, and
/// looked at for a caller on standard input and output.
inline constexpr int kMaxMappedPorts = 64;

/// The settings other than the port mappings. A setting that is empty is
/// not set; one that is present and wrong is the failure.
struct Settings {
  std::optional<bool> telnet;         // ZARVO_TELNET
  bool remoteUtf8 = false;            // ZARVO_REMOTE_CHARSET
  bool remoteCharsetSet = false;      // ZARVO_REMOTE_CHARSET names one
  std::optional<bool> consoleUtf8;    // ZARVO_CONSOLE_CHARSET
  std::string console;                // ZARVO_CONSOLE
  int lineTimeoutSeconds = 60;        // ZARVO_LINE_TIMEOUT, 1 or more
  int idleSeconds = 600;              // ZARVO_IDLE; 0: no limit
  int connectTimeoutSeconds = 10;     // ZARVO_CONNECT_TIMEOUT, 1 or more
  int lockTimeoutSeconds = 30;        // ZARVO_LOCK_TIMEOUT, 1 or more
  int64_t maxAnswerBytes = kDefaultMaxAnswerBytes;   // ZARVO_MAX_ANSWER_BYTES, 1 or more
  /// ZARVO_ON_ANSWERS: the sysop's command after each caller's block;
  /// empty: none.
  std::string onAnswers;
  int hookTimeoutSeconds = 60;        // ZARVO_HOOK_TIMEOUT, 1 or more
  /// ZARVO_SCREEN, ZARVO_PLAIN, ZARVO_LETTERS.
  CallerScreen screen;
  /// The first setting (ports included) that is present and wrong, named
  /// with its value and what it may be.
  Status failure;
};
Settings ReadSettings(const SettingLookup& lookup);

}  // namespace zarvo
