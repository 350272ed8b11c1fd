// SPDX-License-Identifier: MIT
#include "dropfile/host_drop_files.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "codec/cp437.h"
#include "core/clock.h"
#include "format/base_name.h"
#include "format/text_case.h"

namespace zarvo {

double ParseMinutes(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  const size_t start = i;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
  const size_t digitsStart = i;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
  size_t digits = i - digitsStart;
  if (i < line.size() && line[i] == '.') {
    size_t j = i + 1;
    while (j < line.size() && line[j] >= '0' && line[j] <= '9') ++j;
    digits += j - i - 1;
    if (j - i - 1 > 0 || digits > 0) i = j;
  }
  if (digits == 0) return 0.0;
  std::string_view number = line.substr(start, i - start);
  // from_chars takes no plus sign.
  bool negative = false;
  if (number.front() == '+' || number.front() == '-') {
    negative = number.front() == '-';
    number.remove_prefix(1);
  }
  double value = 0;
  auto [ptr, ec] =
      std::from_chars(number.data(), number.data() + number.size(), value,
                      std::chars_format::fixed);
  if (ec == std::errc::result_out_of_range) {
    // Too large, or too small to be anything but 0.
    const size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    value = whole.find_first_not_of('0') == std::string_view::npos
                ? 0
                : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    value = 0;
  }
  return negative ? -value : value;
}

std::optional<int32_t> ComputeDeadline(int32_t startTime, double minutes) {
  const double seconds = minutes * 60.0;
  const double deadline = RoundHalfEven(seconds + startTime);
  if (!std::isfinite(deadline) ||
      deadline < std::numeric_limits<int32_t>::min() ||
      deadline > std::numeric_limits<int32_t>::max())
    return std::nullopt;
  return static_cast<int32_t>(deadline);
}

namespace {

/// The speed text of local mode. One character assigned, not the literal:
/// GCC 12 warns of a false overlap (-Wrestrict) once that is inlined.
void SetLocalSpeed(std::string* baudText) { baudText->assign(1, '0'); }

// Offending text longer than this is cut in messages.
constexpr size_t kShownTextMax = 40;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view TrimEnd(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

/// `text` without blanks at either end: numbers and keywords.
std::string_view Trim(std::string_view text) {
  text = TrimEnd(text);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

/// True for the decimal numbers ParseMinutes reads whole: a sign, digits, a
/// point and a fraction, at least one digit.
bool IsDecimal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  return digits > 0 && i == text.size();
}

/// `text` for a message, cut when long.
std::string Shown(std::string_view text) {
  return text.size() > kShownTextMax ? std::string(text.substr(0, kShownTextMax)) + "..."
                                     : std::string(text);
}

}  // namespace

/// Reads one drop file's lines and words its failures.
class LineReader {
 public:
  LineReader(std::string_view name, const std::vector<std::string>& lines)
      : name_(name), lines_(lines) {}

  /// Line `number` (from 1) as it is in the file.
  std::string_view Raw(int number) const { return lines_[number - 1]; }
  std::string_view Trimmed(int number) const { return Trim(Raw(number)); }

  /// "<file> line <n>: not <what>: <text>".
  Status Bad(int number, std::string_view what) const {
    const std::string_view text = Trimmed(number);
    std::string message = std::string(name_) + " line " + std::to_string(number) + ": ";
    if (text.empty()) {
      message += "empty, not " + std::string(what);
    } else {
      message += "not " + std::string(what) + ": " + Shown(text);
    }
    return Status::Fail(std::move(message));
  }

  Status Fail(const std::string& message) const { return Status::Fail(std::string(name_) + " " + message); }

  /// A speed: digits only.
  Status Speed(int number, std::string* baudText) const {
    const std::string_view text = Trimmed(number);
    if (!AllDigits(text)) return Bad(number, "a speed");
    *baudText = std::string(text);
    return Status::Ok();
  }

  /// The minutes left, read exactly as line 7 of SFDOORS.DAT is.
  Status Minutes(int number, HostDropValues* out) const {
    const std::string_view text = Trimmed(number);
    if (!IsDecimal(text)) return Bad(number, "a number of minutes");
    out->minutes = ParseMinutes(text);
    out->minutesLine = number;
    return Status::Ok();
  }

  /// A whole number from 0 up, for the emulation levels.
  Status Level(int number, std::string_view what, long* level) const {
    const std::string_view text = Trimmed(number);
    if (!AllDigits(text) || text.size() > 9) return Bad(number, what);
    *level = 0;
    for (char c : text) *level = *level * 10 + (c - '0');
    return Status::Ok();
  }

  /// "COM0" (the local keyboard) or "COMn", with or without a colon; n as
  /// the port mapping names ports: 1 to 4 digits, no leading zero.
  Status ComPort(int number, HostDropValues* out) const {
    std::string_view text = Trimmed(number);
    if (!StartsWithNoCase(text, "COM")) return Bad(number, "a COM port (COMn or COMn:)");
    text.remove_prefix(3);
    if (!text.empty() && text.back() == ':') text.remove_suffix(1);
    if (!AllDigits(text) || text.size() > 4 || (text.size() > 1 && text[0] == '0'))
      return Bad(number, "a COM port (COMn or COMn:)");
    out->localMode = text == "0";
    out->portText = out->localMode ? "" : std::string(text);
    return Status::Ok();
  }

  /// A name with the host's trailing blanks dropped.
  std::string Name(int number) const { return std::string(TrimEnd(Raw(number))); }

  /// True when the file has line `number`.
  bool Has(int number) const { return lines_.size() >= static_cast<size_t>(number); }

  /// A node number the host may leave out or fill with anything: a plain
  /// number is the node, anything else gives none.
  int LenientNode(int number) const {
    int node = 0;
    return Has(number) && ParseNodeNumber(Trimmed(number), &node) ? node : 0;
  }

 private:
  std::string_view name_;
  const std::vector<std::string>& lines_;
};

namespace {

// DOOR32.SYS: 1 line type, 2 descriptor, 3 speed, 6 real name, 7 handle,
// 9 minutes left, 10 emulation.
Status ParseDoor32(const LineReader& in, HostDropValues* out) {
  const std::string_view type = in.Trimmed(1);
  if (type != "0" && type != "1" && type != "2")
    return in.Bad(1, "a line type (0 local, 1 serial, 2 telnet)");
  out->localMode = type == "0";
  out->remoteIsTelnet = type == "2";
  out->door32Type = type[0] - '0';
  out->remote = out->localMode ? RemoteKind::kLocal : RemoteKind::kFd;
  if (out->localMode) {
    SetLocalSpeed(&out->baudText);
  } else if (in.Trimmed(2) == "-1") {
    // The host passes no descriptor: the door finds the remote line itself.
    out->remoteFd = -1;
    if (Status s = in.Speed(3, &out->baudText); !s.ok) return s;
  } else {
    const std::string_view fd = in.Trimmed(2);
    if (!AllDigits(fd)) return in.Bad(2, "a descriptor number");
    long n = 0;
    for (char c : fd) {
      n = n * 10 + (c - '0');
      if (n > kMaxDescriptor)
        return in.Fail("line 2: descriptor number out of range: " + Shown(fd));
    }
    out->remoteFd = static_cast<int>(n);
    if (Status s = in.Speed(3, &out->baudText); !s.ok) return s;
  }
  // The real name; the handle for hosts that keep no real names.
  out->userName = in.Name(6);
  if (out->userName.empty()) out->userName = in.Name(7);
  if (out->userName.empty()) return in.Fail("lines 6 and 7: no user name");
  if (Status s = in.Minutes(9, out); !s.ok) return s;
  long emulation = 0;
  if (Status s = in.Level(10, "an emulation number (0 ASCII, 1 ANSI, ...)", &emulation); !s.ok) return s;
  out->graphicsFlag = emulation >= 1 ? "TRUE" : "FALSE";
  out->node = in.LenientNode(11);
  return Status::Ok();
}

// DOOR.SYS: 1 COM port, 2 speed, 10 name, 19 minutes left, 20 graphics mode.
Status ParseDoorSys(const LineReader& in, HostDropValues* out) {
  if (Status s = in.ComPort(1, out); !s.ok) return s;
  out->remote = out->localMode ? RemoteKind::kLocal : RemoteKind::kPort;
  out->node = in.LenientNode(4);
  if (out->localMode) {
    SetLocalSpeed(&out->baudText);
  } else if (Status s = in.Speed(2, &out->baudText); !s.ok) {
    return s;
  }
  out->userName = in.Name(10);
  if (out->userName.empty()) return in.Fail("line 10: no user name");
  if (Status s = in.Minutes(19, out); !s.ok) return s;
  const std::string_view mode = in.Trimmed(20);
  if (EqualNoCase(mode, "GR") || EqualNoCase(mode, "RIP"))
    out->graphicsFlag = "TRUE";
  else if (EqualNoCase(mode, "NG") || EqualNoCase(mode, "7E"))
    out->graphicsFlag = "FALSE";
  else
    return in.Bad(20, "a graphics mode (GR, RIP, NG or 7E)");
  return Status::Ok();
}

// DORINFOn.DEF: 4 COM port, 5 "<speed> BAUD,N,8,1", 7 first name, 8 last
// name, 10 graphics, 12 minutes left.
Status ParseDorInfo(const LineReader& in, HostDropValues* out) {
  if (Status s = in.ComPort(4, out); !s.ok) return s;
  out->remote = out->localMode ? RemoteKind::kLocal : RemoteKind::kPort;
  if (out->localMode) {
    SetLocalSpeed(&out->baudText);
  } else {
    const std::string_view text = in.Trimmed(5);
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || (digits < text.size() && text[digits] != ' ' && text[digits] != ','))
      return in.Bad(5, "a speed (\"2400 BAUD,N,8,1\")");
    out->baudText = std::string(text.substr(0, digits));
  }
  // A caller known by one name has an empty last name.
  const std::string first = in.Name(7);
  const std::string last = in.Name(8);
  out->userName = first.empty() || last.empty() ? first + last : first + " " + last;
  if (out->userName.empty()) return in.Fail("lines 7 and 8: no user name");
  long graphics = 0;
  if (Status s = in.Level(10, "a graphics number (0 ASCII, 1 or 2 ANSI)", &graphics); !s.ok) return s;
  out->graphicsFlag = graphics >= 1 ? "TRUE" : "FALSE";
  return in.Minutes(12, out);
}


/// True when `text` is well-formed UTF-8 without control characters (a tab
/// aside).
bool IsUtf8Text(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
      ++i;
      continue;
    }
    size_t length = 0;
    char32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) length = 2, code = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) length = 3, code = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) length = 4, code = c & 0x07;
    else return false;
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

bool YesNo(std::string_view text, bool* yes) {
  if (EqualNoCase(text, "Y")) return *yes = true, true;
  if (EqualNoCase(text, "N")) return *yes = false, true;
  return false;
}

/// A screen size: 1 to 4 digits, not 0.
bool ScreenSize(std::string_view text) {
  return AllDigits(text) && text.size() <= 4 && text.find_first_not_of('0') != std::string_view::npos;
}

// BBSDEV.DRP 1.x: 19 lines of UTF-8. 1 version, 2 communications type,
// 3 its parameters, 4 alias, 5 the host's key for the user, 6 and 7 screen
// width and height, 8 ANSI (Y/N), 9 RIP (Y/N), 11 logoff time (RFC 3339,
// empty: no limit), 12 character set, 18 node number; the other lines are
// the host's, and only checked to be text.
Status ParseBbsDev(const LineReader& in, HostDropValues* out) {
  for (int number = 1; number <= 19; ++number)
    if (!IsUtf8Text(in.Raw(number))) return in.Fail("line " + std::to_string(number) + ": not UTF-8 text");
  const std::string_view version = in.Trimmed(1);
  const size_t point = version.find('.');
  if (version.substr(0, point) != "1" || point == std::string_view::npos ||
      !AllDigits(version.substr(point + 1)))
    return in.Bad(1, "a version this door reads (1.x)");

  const std::string_view type = in.Trimmed(2);
  const std::string_view params = in.Trimmed(3);
  SetLocalSpeed(&out->baudText);
  if (EqualNoCase(type, "local")) {
    out->localMode = true;
    out->remote = RemoteKind::kLocal;
  } else if (EqualNoCase(type, "stdio")) {
    out->remote = RemoteKind::kStdio;
  } else if (EqualNoCase(type, "socket")) {
    // A socket from the host speaks telnet, as DOOR32.SYS type 2 does.
    if (!AllDigits(params) || params.size() > 7) return in.Bad(3, "a descriptor number");
    long n = 0;
    for (char c : params) n = n * 10 + (c - '0');
    if (n > kMaxDescriptor) return in.Fail("line 3: descriptor number out of range: " + Shown(params));
    out->remote = RemoteKind::kFd;
    out->remoteFd = static_cast<int>(n);
    out->remoteIsTelnet = true;
  } else if (EqualNoCase(type, "serial")) {
    // "/dev/ttyS0" or "/dev/ttyS0,38400"; or a COM port, through ZARVO_COM<n>.
    const size_t comma = params.find(',');
    const std::string_view device = Trim(params.substr(0, comma));
    const std::string_view speed = comma == std::string_view::npos ? "" : Trim(params.substr(comma + 1));
    if (!speed.empty() && !AllDigits(speed)) return in.Bad(3, "a device and speed (" + std::string(kSerialLineExample) + ")");
    out->baudText = speed.empty() ? "38400" : std::string(speed);
    if (!device.empty() && device[0] == '/') {
      out->remote = RemoteKind::kDevice;
      out->remotePath = std::string(device);
    } else {
      HostDropValues port;
      const std::vector<std::string> one = {std::string(device)};
      const LineReader portLine("", one);
      if (!portLine.ComPort(1, &port).ok || port.localMode)
        return in.Bad(3, "a serial device (" + std::string(kSerialLineExample) + " or COMn)");
      out->remote = RemoteKind::kPort;
      out->portText = port.portText;
    }
  } else {
    return in.Bad(2, "a communications type this door uses (local, stdio, socket, serial)");
  }

  // The alias is the caller's name on the board; the door's files are in
  // code page 437, as the other hosts' names are.
  out->userName = Utf8ToCp437(TrimEnd(in.Raw(4)));
  if (out->userName.empty()) return in.Fail("line 4: no user name");
  if (in.Trimmed(5).empty()) return in.Fail("line 5: no user key");
  if (!ScreenSize(in.Trimmed(6))) return in.Bad(6, "a screen width");
  if (!ScreenSize(in.Trimmed(7))) return in.Bad(7, "a screen height");
  out->screenWidth = std::stoi(std::string(in.Trimmed(6)));
  out->screenHeight = std::stoi(std::string(in.Trimmed(7)));
  bool ansi = false, rip = false;
  if (!YesNo(in.Trimmed(8), &ansi)) return in.Bad(8, "Y or N (ANSI)");
  if (!YesNo(in.Trimmed(9), &rip)) return in.Bad(9, "Y or N (RIP)");
  out->graphicsFlag = ansi ? "TRUE" : "FALSE";

  const std::string_view logoff = in.Trimmed(11);
  out->minutesLine = 11;
  if (logoff.empty()) {
    // No limit from the host: the longest day a host gives.
    out->minutes = 1440;
  } else {
    if (!ParseRfc3339(logoff, &out->logoffUnix))
      return in.Bad(11, "a logoff time (RFC 3339, 2026-12-24T18:30:00+01:00)");
    out->logoffGiven = true;
  }

  const std::string_view charset = in.Trimmed(12);
  if (EqualNoCase(charset, "UTF-8") || EqualNoCase(charset, "csUTF8"))
    out->charsetUtf8 = 1;
  else if (EqualNoCase(charset, "IBM437") || EqualNoCase(charset, "cp437") ||
           charset == "437" || EqualNoCase(charset, "csPC8CodePage437"))
    out->charsetUtf8 = 0;
  else
    return in.Bad(12, "a character set this door speaks (UTF-8 or IBM437)");

  if (!ParseNodeNumber(in.Trimmed(18), &out->node)) return in.Bad(18, "a node number (1 to 65535)");
  return Status::Ok();
}

/// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool Digits(std::string_view text, size_t at, size_t count, int* value) {
  if (at + count > text.size()) return false;
  *value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool ParseRfc3339(std::string_view text, int64_t* unixSeconds) {
  int year, month, day, hour, minute, second;
  if (!Digits(text, 0, 4, &year) || text.size() < 20 || text[4] != '-' ||
      !Digits(text, 5, 2, &month) || text[7] != '-' || !Digits(text, 8, 2, &day) ||
      (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !Digits(text, 11, 2, &hour) ||
      text[13] != ':' || !Digits(text, 14, 2, &minute) || text[16] != ':' ||
      !Digits(text, 17, 2, &second))
    return false;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] ||
      (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 || second > 60)
    return false;
  size_t i = 19;
  if (i < text.size() && text[i] == '.') {
    const size_t start = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == start) return false;
  }
  int offset = 0;
  if (i + 1 == text.size() && (text[i] == 'Z' || text[i] == 'z')) {
    offset = 0;
  } else if (i + 6 == text.size() && (text[i] == '+' || text[i] == '-') && text[i + 3] == ':') {
    int oh, om;
    if (!Digits(text, i + 1, 2, &oh) || !Digits(text, i + 4, 2, &om) || oh > 23 || om > 59)
      return false;
    offset = (oh * 60 + om) * 60 * (text[i] == '-' ? -1 : 1);
  } else {
    return false;
  }
  // A leap second counts as the second before it.
  if (second == 60) second = 59;
  *unixSeconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                 offset;
  return true;
}

bool ParseNodeNumber(std::string_view text, int* node) {
  if (!AllDigits(text) || text.size() > 5) return false;
  int n = 0;
  for (char c : text) n = n * 10 + (c - '0');
  if (n < 1 || n > 65535) return false;
  *node = n;
  return true;
}

namespace {

bool IsDorInfoName(std::string_view name) {
  return name.size() >= 11 && StartsWithNoCase(name, "dorinfo") &&
         EndsWithNoCase(name, ".def");
}

/// A descriptor number as a setting gives it; false for anything else.
bool ParseDescriptorSetting(const std::string& text, int* fd) {
  if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long n = std::stol(text);
  if (n > kMaxDescriptor) return false;
  *fd = static_cast<int>(n);
  return true;
}

using Kind = DropFileSource::DescriptorKind;

/// Why a descriptor cannot be the remote line, or "" when it can:
/// `socketOnly` for a remote line that must be a socket.
std::string DescriptorFault(Kind kind, int fd, bool socketOnly) {
  const std::string n = "descriptor " + std::to_string(fd);
  switch (kind) {
    case Kind::kOwn: return n + " is the door's own";
    case Kind::kClosed: return n + " is not open";
    case Kind::kSocket: return "";
    case Kind::kTerminal: return socketOnly ? n + " is not a socket" : "";
    case Kind::kOther: return n + (socketOnly ? " is not a socket" : " is neither a terminal nor a socket");
  }
  return "";
}

/// The remote line as DOOR32.SYS gives it, DOOR_SOCKET_FD and an explicit
/// ZARVO_COM1 taken into account. Fills v->remote and *choice.
Status ChooseDoor32Remote(DropFileSource& source, const std::string& name, HostDropValues* v,
                          std::string* choice) {
  const std::string socketSetting = source.HostSetting("DOOR_SOCKET_FD");
  if (!socketSetting.empty()) {
    // The host names the caller's socket outside the file, whatever line 1 says.
    const std::string shown = "DOOR_SOCKET_FD=" + socketSetting;
    int fd = -1;
    if (!ParseDescriptorSetting(socketSetting, &fd))
      return Status::Fail(shown + ": not a descriptor number");
    const std::string fault = DescriptorFault(source.InheritedDescriptor(fd), fd, true);
    if (!fault.empty()) return Status::Fail(shown + ": " + fault);
    v->remote = RemoteKind::kFd;
    v->remoteFd = fd;
    v->localMode = false;
    v->remoteIsTelnet = v->door32Type != 1;
    *choice = "descriptor " + std::to_string(fd) + (v->remoteIsTelnet ? " (telnet)" : " (raw)") +
              ": " + shown;
    return Status::Ok();
  }
  if (v->localMode) {
    *choice = "the local keyboard: " + name + " line 1 is 0";
    return Status::Ok();
  }
  const std::string line2 = name + " line 2";
  const int fd = v->remoteFd;
  const Kind kind = fd >= 0 ? source.InheritedDescriptor(fd) : Kind::kClosed;
  if (fd >= 0 && kind == Kind::kOwn) return Status::Fail(line2 + ": " + DescriptorFault(kind, fd, false));
  const std::string n = "descriptor " + std::to_string(fd);
  std::string unusable;  // why line 2 cannot be used as it stands
  if (v->door32Type == 1) {
    if (fd >= 0 && fd <= 2)
      return Status::Fail(line2 + ": " + n + " is the local screen's (line 1 says serial)");
    if (fd >= 0) {
      const std::string fault = DescriptorFault(kind, fd, false);
      if (!fault.empty()) return Status::Fail(line2 + ": " + fault + " (line 1 says serial)");
      *choice = n + (kind == Kind::kSocket ? " (a socket, raw)" : " (a terminal)") + ": " + line2;
      return Status::Ok();
    }
    unusable = line2 + " is -1";
  } else {
    if (fd >= 0 && kind == Kind::kSocket) {
      *choice = n + " (telnet): " + line2;
      return Status::Ok();
    }
    if (fd >= 0 && kind == Kind::kClosed) return Status::Fail(line2 + ": " + n + " is not open");
    unusable = fd < 0 ? line2 + " is -1" : line2 + " names " + n + ", which is not a socket";
  }
  // Line 2 cannot be used as it stands: the sysop's own port setting first.
  const std::string com1 = source.HostSetting("ZARVO_COM1");
  if (!com1.empty()) {
    v->remote = RemoteKind::kPort;
    v->portText = "1";
    v->remoteFd = -1;
    *choice = "COM1 (ZARVO_COM1=" + com1 + "): " + unusable;
    return Status::Ok();
  }
  if (v->door32Type == 1)
    return Status::Fail(line2 + ": -1 names no line (line 1 says serial), and ZARVO_COM1 is not set");
  v->remote = RemoteKind::kStdio;
  v->remoteFd = -1;
  *choice = "standard input and output: " + unusable;
  return Status::Ok();
}

/// The remote line as BBSDEV.DRP gives it.
Status ChooseBbsDevRemote(DropFileSource& source, const std::string& name,
                          HostDropValues* values, std::string* choice) {
  const HostDropValues& v = *values;
  switch (v.remote) {
    case RemoteKind::kLocal: *choice = "the local keyboard: " + name + " line 2 is local"; break;
    case RemoteKind::kStdio:
      *choice = "standard input and output: " + name + " line 2 is stdio";
      break;
    case RemoteKind::kDevice: *choice = v.remotePath + ": " + name + " line 3"; break;
    case RemoteKind::kPort: *choice = "COM" + v.portText + ": " + name + " line 3"; break;
    case RemoteKind::kFd: {
      const std::string fault =
          DescriptorFault(source.InheritedDescriptor(v.remoteFd), v.remoteFd, true);
      if (!fault.empty()) return Status::Fail(name + " line 3: " + fault + " (line 2 says socket)");
      *choice = "descriptor " + std::to_string(v.remoteFd) + " (telnet): " + name + " line 3";
      break;
    }
  }
  return Status::Ok();
}

// The formats, in the order messages name them. SFDOORS.DAT has no parser
// here: ReadDropFile reads it.
const DropFormatKind kFormats[] = {
    {DropFormat::kDoor32Sys, "DOOR32.SYS", "DOOR32.SYS",
     [](std::string_view name) { return EqualNoCase(name, "door32.sys"); }, 10, 11, 1, 0, ParseDoor32,
     nullptr, ChooseDoor32Remote},
    {DropFormat::kDoorSys, "DOOR.SYS", "DOOR.SYS",
     [](std::string_view name) { return EqualNoCase(name, "door.sys"); }, 20, 20, 1, 1, ParseDoorSys},
    {DropFormat::kDorInfo, "DORINFOn.DEF", "DORINFO1.DEF", IsDorInfoName, 12, 12, 4, 4,
     ParseDorInfo},
    {DropFormat::kBbsDev, "BBSDEV.DRP", "BBSDEV.DRP",
     [](std::string_view name) { return EqualNoCase(name, "bbsdev.drp"); }, 19, 19, 2, 3, ParseBbsDev,
     "BBSDEV_DRP", ChooseBbsDevRemote},
    {DropFormat::kSfDoors, "SFDOORS.DAT", "SFDOORS.DAT",
     [](std::string_view name) { return EqualNoCase(name, "sfdoors.dat"); }, 16, 16, 1, 6, nullptr},
};

/// "A, B, C or D".
std::string Listed(const std::vector<std::string>& names, const char* last) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? last : ", ") + names[i];
  return text;
}

}  // namespace

const std::vector<DropFormatKind>& DropFormatKinds() {
  static const std::vector<DropFormatKind> kinds(std::begin(kFormats), std::end(kFormats));
  return kinds;
}

const DropFormatKind* FindDropFormat(DropFormat format) {
  for (const DropFormatKind& kind : kFormats)
    if (kind.format == format) return &kind;
  return nullptr;
}

std::string DropFormatNames(bool hostsOnly, const char* last) {
  std::vector<std::string> names;
  for (const DropFormatKind& kind : kFormats)
    if (!hostsOnly || kind.parse) names.push_back(kind.name);
  return Listed(names, last);
}

std::string HostDropFileExamples() {
  std::vector<std::string> names;
  for (const DropFormatKind& kind : kFormats)
    if (kind.parse) names.push_back(kind.example);
  return Listed(names, ", ");
}

DropFormat DropFormatForFileName(std::string_view path) {
  const std::string_view name = BaseName(path);
  for (const DropFormatKind& kind : kFormats)
    if (kind.named(name)) return kind.format;
  return DropFormat::kUnknown;
}

size_t LinesNeeded(DropFormat format) {
  const DropFormatKind* kind = FindDropFormat(format);
  return kind ? kind->linesNeeded : 0;
}

size_t LinesRead(DropFormat format) {
  const DropFormatKind* kind = FindDropFormat(format);
  return kind ? kind->linesRead : 0;
}

const char* FormatName(DropFormat format) {
  const DropFormatKind* kind = FindDropFormat(format);
  return kind ? kind->name : "an unknown drop file";
}

int ConnectionLine(DropFormat format) {
  const DropFormatKind* kind = FindDropFormat(format);
  return kind ? kind->connectionLine : 1;
}

int PortLine(DropFormat format) {
  const DropFormatKind* kind = FindDropFormat(format);
  return kind ? kind->portLine : 0;
}

Status ParseHostDropFile(DropFormat format, std::string_view shownName,
                         const std::vector<std::string>& lines, HostDropValues* out) {
  const std::string_view name = BaseName(shownName);
  const DropFormatKind* kind = FindDropFormat(format);
  if (!kind || !kind->parse)
    return Status::Fail(std::string(name) + " is not a " + DropFormatNames(true, " or ") + " file");
  const size_t needed = LinesNeeded(format);
  if (lines.size() < needed)
    return Status::Fail(std::string(name) + " has only " + std::to_string(lines.size()) +
                        " lines; " + std::to_string(needed) + " are needed");
  *out = HostDropValues();
  const LineReader in(name, lines);
  return kind->parse(in, out);
}

Status HostDeadline(const HostDropValues& values, std::string_view shownName, int32_t startTime,
                    int32_t* deadline) {
  const auto result = ComputeDeadline(startTime, values.minutes);
  if (!result)
    return Status::Fail(std::string(BaseName(shownName)) + ": the logon time on line " +
                        std::to_string(values.minutesLine) + " is out of range");
  *deadline = *result;
  return Status::Ok();
}

}  // namespace zarvo
