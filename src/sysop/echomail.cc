// SPDX-License-Identifier: MIT
#include "sysop/echomail.h"

#include <algorithm>
#include <cstdio>

#include "answers/origin_line.h"
#include "format/script_line.h"

namespace zarvo::sysop {

using answers::Script;
using answers::ScriptItem;

namespace {

// Marking is undone by removing one mark, so a line that itself starts with ~ gets a second: "~x"
// travels as "~~x" and is read back as "~x".
constexpr char kMark = '~';
constexpr std::string_view kOriginStart = " * Origin: ";
// Kept to FidoNet's width for control lines.
constexpr size_t kOriginWidth = 79;

/// True when a tosser or reader would take the line for one of its own:
/// the area, a kludge, SEEN-BY, a tear or an origin line; or it begins
/// with the mark that protects those.
bool NeedsMark(std::string_view line) {
  // A plain prefix test, case and all. The "---" entry matters most to ReadEchomail, which ends
  // the block at the first line that starts so.
  for (const std::string_view start : {"\x01", "AREA:", "SEEN-BY", "---", " * Origin", "~"})
    if (line.starts_with(start)) return true;
  return false;
}

std::string Hex8(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%08x", v);
  return t;
}

// Takes exactly `digits` lower-case digits, as %08x and %016llx print them; `out` is left alone on
// failure. More than 16 digits would not fit in the result.
bool ParseHex(std::string_view t, size_t digits, uint64_t* out) {
  if (t.size() != digits) return false;
  uint64_t v = 0;
  for (const char c : t) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  *out = v;
  return true;
}

bool ParseNumber(std::string_view t, uint32_t* out) {
  // Nine digits reach 999999999 at most, which fits 32 bits, so the sum below needs no overflow
  // check.
  if (t.empty() || t.size() > 9) return false;
  uint32_t v = 0;
  for (const char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  *out = v;
  return true;
}

}  // namespace

// A 64-bit FNV-1a hash over each item's kind character, text and a newline, in script order. Items
// whose kind has writesText are left out, so changing them keeps the fingerprint.
std::string ScriptFingerprint(const Script& script) {
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](std::string_view bytes) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed, and the hash
    // would differ between platforms.
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  };
  for (const ScriptItem& item : script.items) {
    if (Traits(item.kind).writesText) continue;
    add(std::string_view(&Traits(item.kind).character, 1));
    add(item.text);
    add("\n");
  }
  // Zero-padded, since ReadEchomail accepts a fingerprint of 16 digits only.
  char t[24];
  std::snprintf(t, sizeof t, "%016llx", static_cast<unsigned long long>(h));
  return t;
}

std::string MsgidText(const FidoAddress& from, uint32_t serial) {
  return from.Text() + " " + Hex8(serial);
}

std::string OriginName(const std::string& board, const FidoAddress& from) {
  std::string name = board;
  for (char& c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  // The 3 is for " (" and ")" around the address. With a nine-character address such as 2:280/464
  // the name gets 79 - 11 - 9 - 3 = 56 bytes.
  const size_t room = kOriginWidth - kOriginStart.size() - from.Text().size() - 3;
  if (name.size() > room) name.resize(room);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The order is what ReadEchomail relies on: the area first, the control lines in one run, the
// block, then the tear line and the origin line after it.
std::string EchomailText(const EchoPart& p, const EchoStamp& stamp,
                         const std::vector<FidoAddress>& seenBy) {
  std::string t = "AREA:" + p.area + "\r";
  t += "\x01MSGID: " + MsgidText(p.from, p.serial) + "\r";
  t += "\x01PID: " + stamp.pid + "\r";
  // Two literals, because C is a hex digit and "\x01CHRS" would read it as part of the escape.
  t += "\x01" "CHRS: CP437 2\r";
  t += "\x01TZUTC: " + stamp.tzutc + "\r";
  t += std::string(kZarvoKludge) + p.fingerprint + " " + std::to_string(p.part) + "/" +
       std::to_string(p.parts) + " " + Hex8(p.firstSerial) + "\r";
  for (const std::string& line : p.lines) {
    if (NeedsMark(line)) t += kMark;
    t += line;
    t += '\r';
  }
  t += "--- " + stamp.pid + "\r";
  t += std::string(kOriginStart) + OriginName(p.board, p.from) + " (" + p.from.Text() + ")\r";
  // Two-dimensional, sorted, the net left out where it repeats.
  std::vector<FidoAddress> seen = seenBy;
  // Zones are not compared, so the same net and node in two zones count as duplicates below.
  std::sort(seen.begin(), seen.end(), [](const FidoAddress& a, const FidoAddress& b) {
    return a.net != b.net ? a.net < b.net : a.node < b.node;
  });
  // For 280/464, 281/1 and 280/5 this gives "SEEN-BY: 280/5 464 281/1".
  std::string line = "SEEN-BY:";
  int lastNet = -1;
  for (size_t i = 0; i < seen.size(); ++i) {
    if (i && seen[i].net == seen[i - 1].net && seen[i].node == seen[i - 1].node) continue;
    line += ' ';
    if (seen[i].net != lastNet) line += std::to_string(seen[i].net) + "/";
    line += std::to_string(seen[i].node);
    lastNet = seen[i].net;
  }
  t += line + "\r";
  t += "\x01PATH: " + std::to_string(p.from.net) + "/" + std::to_string(p.from.node) + "\r";
  return t;
}

Status SplitBlockLines(const std::vector<std::string>& lines,
                       std::vector<std::vector<std::string>>* parts) {
  parts->clear();
  // Starts over the limit so that the first line opens the first part.
  size_t used = kPartBodyRoom + 1;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The length is given because the NUL would otherwise end the set after the CR.
    if (line.find_first_of(std::string_view("\r\0", 2)) != std::string::npos) {
      return Status::Fail("line " + std::to_string(i + 1) +
                          " of the block holds a CR or NUL byte, which a message cannot carry");
    }
    // The mark's byte is counted even for a line that will not need one.
    const size_t size = line.size() + 2;  // its mark, its CR
    if (size > kPartBodyRoom) {
      return Status::Fail("line " + std::to_string(i + 1) +
                          " of the block is longer than one message holds");
    }
    if (used + size > kPartBodyRoom) {
      parts->emplace_back();
      used = 0;
    }
    parts->back().push_back(line);
    used += size;
  }
  // An empty block still makes one part, with no lines.
  if (parts->empty()) parts->emplace_back();
  return Status::Ok();
}

// Expects a fresh `r`: lines are appended, and `ours` and `hasOrigin` are only ever set. Ok with
// `ours` false means a message without the ZARVO control line, its block and origin left unread.
Status ReadEchomail(std::string_view text, EchoRead* r) {
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\r', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // A tosser may have put an LF after each CR.
    if (line.starts_with('\n')) line.remove_prefix(1);
    lines.push_back(line);
    at = end + 1;
  }
  size_t i = 0;
  if (i < lines.size() && lines[i].starts_with("AREA:")) {
    std::string_view area = lines[i++].substr(5);
    while (area.starts_with(' ')) area.remove_prefix(1);
    while (area.ends_with(' ')) area.remove_suffix(1);
    r->area.assign(area);
  }
  // Ends at the first line without \x01; control lines it does not know are passed over.
  for (; i < lines.size() && lines[i].starts_with('\x01'); ++i) {
    const std::string_view k = lines[i].substr(1);
    if (k.starts_with("MSGID: ")) {
      r->msgid.assign(k.substr(7));
      const size_t space = r->msgid.find(' ');
      if (space != std::string::npos)
        ParseFidoAddress(r->msgid.substr(0, space), &r->msgidAddress);
    } else if (k.starts_with(kZarvoKludge.substr(1))) {
      const std::string_view v = k.substr(kZarvoKludge.size() - 1);
      // In "0123456789abcdef 2/3 000000ff" the positions are 16, 18 and 20. They are checked
      // before the substr calls, whose lengths would otherwise wrap below zero.
      const size_t s1 = v.find(' '), slash = v.find('/'), s2 = v.rfind(' ');
      uint64_t fingerprint = 0, first = 0;
      if (s1 != 16 || slash == std::string_view::npos || slash < s1 || s2 <= slash ||
          !ParseHex(v.substr(0, 16), 16, &fingerprint) ||
          !ParseNumber(v.substr(s1 + 1, slash - s1 - 1), &r->part) ||
          !ParseNumber(v.substr(slash + 1, s2 - slash - 1), &r->parts) ||
          !ParseHex(v.substr(s2 + 1), 8, &first) || r->part == 0 || r->part > r->parts) {
        return Status::Fail("its ZARVO control line is not as this program writes it");
      }
      r->ours = true;
      r->fingerprint.assign(v.substr(0, 16));
      r->firstSerial = static_cast<uint32_t>(first);
    }
  }
  if (!r->ours) return Status::Ok();
  for (; i < lines.size() && !lines[i].starts_with("---"); ++i) {
    std::string_view line = lines[i];
    if (line.starts_with(kMark)) line.remove_prefix(1);
    r->lines.emplace_back(line);
  }
  if (i == lines.size()) {
    return Status::Fail("the message has no tear line after the block");
  }
  for (++i; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (!line.starts_with(kOriginStart) || !line.ends_with(')')) continue;
    // The last " (" is taken, so a board named "Node (East)" keeps its own brackets.
    const size_t open = line.rfind(" (");
    if (open == std::string_view::npos || open < kOriginStart.size()) continue;
    const std::string address(line.substr(open + 2, line.size() - open - 3));
    if (!ParseFidoAddress(address, &r->originAddress)) continue;
    r->board.assign(line.substr(kOriginStart.size(), open - kOriginStart.size()));
    r->hasOrigin = true;
    break;
  }
  if (!r->hasOrigin) {
    return Status::Fail("the message has no origin line with the board's address");
  }
  return Status::Ok();
}

}  // namespace zarvo::sysop
