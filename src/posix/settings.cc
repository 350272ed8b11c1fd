// SPDX-License-Identifier: MIT
#include "posix/settings.h"


#include <cctype>
#include <cstdlib>

#include "format/caller_description.h"
#include "format/text_case.h"

namespace zarvo {

namespace {

bool Is(const std::string& value, const char* word) {
  return EqualNoCase(value, word);
}

std::string Value(const SettingLookup& lookup, const char* name) {
  const char* value = lookup(name);
  return value ? value : "";
}

}  // namespace

SettingLookup EnvironmentLookup() {
  return [](const char* name) -> const char* { return std::getenv(name); };
}

/// `value` with each $NAME or ${NAME} replaced by that setting; a failure
/// names the setting as `shown`.
static Status ExpandVariables(const std::string& shown, const std::string& value,
                              const SettingLookup& lookup, std::string* out) {
  out->clear();
  for (size_t i = 0; i < value.size();) {
    if (value[i] != '$') {
      *out += value[i++];
      continue;
    }
    const bool braced = i + 1 < value.size() && value[i + 1] == '{';
    size_t j = i + (braced ? 2 : 1);
    const size_t start = j;
    while (j < value.size() && (std::isalnum(static_cast<unsigned char>(value[j])) || value[j] == '_'))
      ++j;
    const std::string variable = value.substr(start, j - start);
    if (variable.empty() || (braced && (j >= value.size() || value[j] != '}')))
      return Status::Fail(shown + ": a $ that names no setting");
    const char* found = lookup ? lookup(variable.c_str()) : nullptr;
    if (!found) return Status::Fail(shown + ": " + variable + " is not set");
    *out += found;
    i = braced ? j + 1 : j;
  }
  return Status::Ok();
}

Status ParseLineMapping(const std::string& name, const std::string& value, RemoteMapping* out,
                        const SettingLookup& lookup) {
  *out = RemoteMapping{};
  out->text = value;
  const std::string shown = name + "=" + value;
  if (value == "stdio") {
    out->kind = RemoteMapping::Kind::kStdio;
    return Status::Ok();
  }
  if (value.rfind("fd:", 0) == 0) {
    const std::string digits = value.substr(3);
    long n = 0;
    bool number = !digits.empty() && digits.size() <= 7;
    for (char c : digits) {
      if (c < '0' || c > '9') number = false;
      if (number) n = n * 10 + (c - '0');
    }
    if (!number || n > kMaxDescriptor) return Status::Fail(shown + ": not a descriptor number");
    out->kind = RemoteMapping::Kind::kFd;
    out->fd = static_cast<int>(n);
    return Status::Ok();
  }
  if (value.rfind("tcp:", 0) == 0) {
    // A host that cannot expand its own variables in the environment it
    // passes leaves "$PORT" for the door to fill in.
    std::string rest;
    if (Status s = ExpandVariables(shown, value.substr(4), lookup, &rest); !s.ok) return s;
    // The last colon splits, so an IPv6 address may stand in brackets.
    std::string host, port;
    bool colon = false;
    if (rest.starts_with('[')) {
      const size_t close = rest.find(']');
      if (close == std::string::npos)
        return Status::Fail(shown + ": an IPv6 address without its ] (tcp:[HOST]:PORT)");
      host = rest.substr(1, close - 1);
      colon = close + 1 < rest.size() && rest[close + 1] == ':';
      if (close + 1 < rest.size() && !colon)
        return Status::Fail(shown + ": no colon after the ] (tcp:[HOST]:PORT)");
      if (colon) port = rest.substr(close + 2);
    } else {
      const size_t at = rest.rfind(':');
      colon = at != std::string::npos;
      host = rest.substr(0, at);
      if (colon) port = rest.substr(at + 1);
    }
    if (host.empty() && port.empty())
      return Status::Fail(shown + ": no host and no port (tcp:HOST:PORT)");
    if (host.empty()) return Status::Fail(shown + ": no host (tcp:HOST:PORT)");
    if (port.empty()) return Status::Fail(shown + ": no port (tcp:HOST:PORT)");
    bool number = port.size() <= 5;
    long n = 0;
    for (char c : port) {
      if (c < '0' || c > '9') number = false;
      if (number) n = n * 10 + (c - '0');
    }
    if (!number || n < 1 || n > 65535)
      return Status::Fail(shown + ": not a port number (1 to 65535)");
    out->kind = RemoteMapping::Kind::kTcp;
    out->host = host;
    out->port = port;
    return Status::Ok();
  }
  if (value.empty()) return Status::Fail(shown + ": no device named");
  out->kind = RemoteMapping::Kind::kDevice;
  out->path = value;
  return Status::Ok();
}

Status PortMapping(const SettingLookup& lookup, int port, RemoteMapping* out) {
  const std::string name = "ZARVO_COM" + std::to_string(port);
  // Empty is the same as not set.
  if (const char* value = lookup(name.c_str()); value && *value)
    return ParseLineMapping(name, value, out, lookup);
  *out = RemoteMapping{};
  out->path = kSerialDevicePrefix + std::to_string(port - 1);
  out->text = out->path;
  return Status::Ok();
}

std::optional<bool> ParseOnOff(const std::string& value) {
  if (value == "1" || Is(value, "on") || Is(value, "yes") || Is(value, "true")) return true;
  if (value == "0" || Is(value, "off") || Is(value, "no") || Is(value, "false")) return false;
  return std::nullopt;
}

std::optional<bool> ParseUtf8Charset(const std::string& value) {
  if (Is(value, "utf8") || Is(value, "utf-8")) return true;
  if (Is(value, "cp437")) return false;
  return std::nullopt;
}

std::optional<int> ParseSeconds(const std::string& value) {
  if (value.empty() || value.size() > 5) return std::nullopt;
  int n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > kMaxSeconds) return std::nullopt;
  return n;
}

namespace {

/// Reads the settings in turn; the first that is present and wrong is kept
/// as the failure.
class SettingReader {
 public:
  SettingReader(const SettingLookup& lookup, Status* failure) : lookup_(lookup), failure_(failure) {}

  /// The value of `name`, or nothing when unset or empty.
  std::optional<std::string> Get(const char* name) const {
    const std::string value = Value(lookup_, name);
    if (value.empty()) return std::nullopt;
    return value;
  }

  void Fail(const char* name, const std::string& value, const std::string& why) {
    if (failure_->ok) *failure_ = Status::Fail(std::string(name) + "=" + value + ": " + why);
  }

  std::optional<bool> OnOff(const char* name) {
    const auto value = Get(name);
    if (!value) return std::nullopt;
    const auto on = ParseOnOff(*value);
    if (!on) Fail(name, *value, "not on or off");
    return on;
  }

  std::optional<bool> Charset(const char* name) {
    const auto value = Get(name);
    if (!value) return std::nullopt;
    const auto utf8 = ParseUtf8Charset(*value);
    if (!utf8) Fail(name, *value, "not utf8 or cp437");
    return utf8;
  }

  std::optional<int> Seconds(const char* name, int least) {
    const auto value = Get(name);
    if (!value) return std::nullopt;
    bool digits = true;
    for (char c : *value) digits = digits && c >= '0' && c <= '9';
    if (!digits) {
      Fail(name, *value, "not a number of seconds");
      return std::nullopt;
    }
    const auto seconds = ParseSeconds(*value);
    if (!seconds || *seconds < least) {
      Fail(name, *value,
           "not from " + std::to_string(least) + " to " + std::to_string(kMaxSeconds) + " seconds");
      return std::nullopt;
    }
    return seconds;
  }

  /// A whole number of bytes from 1 to 2^40.
  std::optional<int64_t> Bytes(const char* name) {
    constexpr int64_t kMostBytes = int64_t{1} << 40;
    const auto value = Get(name);
    if (!value) return std::nullopt;
    bool digits = value->size() <= 18;
    for (char c : *value) digits = digits && c >= '0' && c <= '9';
    if (!digits) {
      Fail(name, *value, "not a number of bytes");
      return std::nullopt;
    }
    const int64_t n = std::stoll(*value);
    if (n < 1 || n > kMostBytes) {
      Fail(name, *value, "not from 1 to " + std::to_string(kMostBytes) + " bytes");
      return std::nullopt;
    }
    return n;
  }

 private:
  const SettingLookup& lookup_;
  Status* failure_;
};

}  // namespace

Settings ReadSettings(const SettingLookup& lookup) {
  Settings s;
  SettingReader read(lookup, &s.failure);
  // Every port's mapping is checked now, not only once the drop file has
  // named the port: a wrong one is found before anything is opened.
  for (int port = 1; port <= kMaxMappedPorts; ++port) {
    RemoteMapping mapping;
    const Status mapped = PortMapping(lookup, port, &mapping);
    if (!mapped.ok && s.failure.ok) s.failure = mapped;
  }
  s.telnet = read.OnOff("ZARVO_TELNET");
  // "auto" leaves the code page to the drop file, else to the terminal.
  const auto remoteValue = read.Get("ZARVO_REMOTE_CHARSET");
  s.screen.charsetAuto = remoteValue && Is(*remoteValue, "auto");
  const auto remote =
      s.screen.charsetAuto ? std::nullopt : read.Charset("ZARVO_REMOTE_CHARSET");
  s.remoteUtf8 = remote.value_or(false);
  s.remoteCharsetSet = remote.has_value();
  s.consoleUtf8 = read.Charset("ZARVO_CONSOLE_CHARSET");
  s.console = Value(lookup, "ZARVO_CONSOLE");
  // A line that may stall for ever would hold the node: no 0 here.
  s.lineTimeoutSeconds = read.Seconds("ZARVO_LINE_TIMEOUT", 1).value_or(s.lineTimeoutSeconds);
  s.idleSeconds = read.Seconds("ZARVO_IDLE", 0).value_or(s.idleSeconds);
  s.connectTimeoutSeconds =
      read.Seconds("ZARVO_CONNECT_TIMEOUT", 1).value_or(s.connectTimeoutSeconds);
  s.lockTimeoutSeconds = read.Seconds("ZARVO_LOCK_TIMEOUT", 1).value_or(s.lockTimeoutSeconds);
  s.maxAnswerBytes = read.Bytes("ZARVO_MAX_ANSWER_BYTES").value_or(s.maxAnswerBytes);
  s.onAnswers = Value(lookup, "ZARVO_ON_ANSWERS");
  s.hookTimeoutSeconds = read.Seconds("ZARVO_HOOK_TIMEOUT", 1).value_or(s.hookTimeoutSeconds);
  if (const auto screen = read.Get("ZARVO_SCREEN")) {
    if (const Status parsed = ParseScreenSetting(*screen, &s.screen); !parsed.ok)
      read.Fail("ZARVO_SCREEN", *screen, parsed.message);
  }
  s.screen.plain = read.OnOff("ZARVO_PLAIN").value_or(false);
  if (const auto probe = read.Get("ZARVO_PROBE_MS")) {
    bool digits = probe->size() <= 5;
    for (char c : *probe) digits = digits && c >= '0' && c <= '9';
    const int ms = digits ? std::stoi(*probe) : -1;
    if (ms < 1 || ms > 10000) read.Fail("ZARVO_PROBE_MS", *probe, "not from 1 to 10000 milliseconds");
    else s.screen.probeMs = ms;
  }
  if (const auto letters = read.Get("ZARVO_LETTERS")) {
    const auto cp437 = ParseLettersSetting(*letters);
    if (!cp437) read.Fail("ZARVO_LETTERS", *letters, "not cp437 or ascii");
    s.screen.cp437Letters = cp437.value_or(false);
  }
  return s;
}

}  // namespace zarvo
