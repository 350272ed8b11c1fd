// SPDX-License-Identifier: MIT
#include "sysop/fido_packet.h"

#include <algorithm>

namespace zarvo::sysop {

namespace {

// Builds a packet by appending fields low byte first, and reads it back by fixed offsets. Each
// offset ReadPacket uses rests on the writes before it in WritePacket, so resizing or moving one
// field shifts those that follow. Reading checks the header, then walks the messages one after
// another; what is wrong becomes a finding, and messages already read are kept.
constexpr size_t kHeaderSize = 58, kMessageFixed = 34, kDateField = 20;
constexpr size_t kNameRoom = 36, kSubjectRoom = 72;
constexpr uint16_t kPacketType = 2, kMessageType = 2;
// The capability word of a type 2+ packet, and its byte-swapped copy.
constexpr uint16_t kCapability = 0x0001, kCapabilityCopy = 0x0100;
// A point's packet may carry -1 as its net, the real one as the aux net.
constexpr uint16_t kPointNet = 0xffff;

void Put16(std::string* out, uint16_t v) {
  *out += static_cast<char>(v & 0xff);
  *out += static_cast<char>(v >> 8);
}

// Tests no bound: the caller must know that both bytes are there. Without the unsigned casts a
// high byte could be sign-extended and spoil the other half.
uint16_t Get16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}

/// The text cut to leave room for its NUL, then the NUL.
void PutString(std::string* out, std::string_view text, size_t room) {
  // A room of 36 takes at most 35 bytes of text. An inner NUL ends the text early, since a reader
  // would take what follows it for the next field.
  const std::string_view t = text.substr(0, std::min(text.size(), room - 1));
  out->append(t.substr(0, t.find('\0')));
  *out += '\0';
}

}  // namespace

std::string WritePacket(const PacketHeader& h, const std::vector<PackedMessage>& messages) {
  std::string out;
  Put16(&out, h.from.node);
  Put16(&out, h.to.node);
  for (const uint16_t v : {h.year, h.month, h.day, h.hour, h.minute, h.second}) Put16(&out, v);
  Put16(&out, 0);  // baud: none, the mailer carries it
  Put16(&out, kPacketType);
  Put16(&out, h.from.net);
  Put16(&out, h.to.net);
  // The code is split over two fields: 0x00fe puts fe here at offset 24 and 00 at offset 42.
  out += static_cast<char>(h.productCode & 0xff);
  out += static_cast<char>(h.revisionMajor);
  std::string password = h.password.substr(0, kPacketPasswordSize);
  // Padding to the full eight bytes keeps the zones at offset 34.
  password.resize(kPacketPasswordSize, '\0');
  out += password;
  Put16(&out, h.from.zone);
  Put16(&out, h.to.zone);
  Put16(&out, 0);  // aux net: the origin's net is in its own field
  Put16(&out, kCapabilityCopy);
  out += static_cast<char>(h.productCode >> 8);
  out += static_cast<char>(h.revisionMinor);
  Put16(&out, kCapability);
  Put16(&out, h.from.zone);
  Put16(&out, h.to.zone);
  Put16(&out, h.from.point);
  Put16(&out, h.to.point);
  out.append(4, '\0');  // product data
  for (const PackedMessage& m : messages) {
    Put16(&out, kMessageType);
    Put16(&out, m.from.node);
    Put16(&out, m.to.node);
    Put16(&out, m.from.net);
    Put16(&out, m.to.net);
    Put16(&out, m.attribute);
    Put16(&out, m.cost);
    // Keeping 19 bytes at most leaves a NUL at the end of the 20-byte field.
    std::string date = m.dateTime.substr(0, kDateField - 1);
    date.resize(kDateField, '\0');
    out += date;
    PutString(&out, m.toName, kNameRoom);
    PutString(&out, m.fromName, kNameRoom);
    PutString(&out, m.subject, kSubjectRoom);
    const std::string_view text = m.text;
    // No length is stored, so the first NUL ends the text; bytes after an inner one would be read
    // as the next message.
    out.append(text.substr(0, text.find('\0')));
    out += '\0';
  }
  Put16(&out, 0);
  return out;
}

namespace {

/// The NUL-ended string at *at, of at most `room` bytes with its NUL;
/// false when there is no NUL within it (or within the bytes).
bool GetString(std::string_view b, size_t* at, size_t room, std::string* out) {
  const size_t end = b.find('\0', *at);
  // With a room of 36 the NUL may stand at most 35 bytes on. On failure *at does not move, so the
  // caller can tell which field failed.
  if (end == std::string_view::npos || end - *at >= room) return false;
  out->assign(b.substr(*at, end - *at));
  *at = end + 1;
  return true;
}

}  // namespace

PacketRead ReadPacket(std::string_view b, size_t longestText) {
  PacketRead r;
  auto find = [&r](uint64_t offset, std::string text) {
    r.findings.push_back({offset, std::move(text)});
  };
  if (b.size() < kHeaderSize) {
    find(0, "shorter than a packet's header (" + std::to_string(b.size()) + " bytes)");
    return r;
  }
  if (Get16(b, 18) != kPacketType) {
    find(18, "not a type 2 packet (type " + std::to_string(Get16(b, 18)) + ")");
    return r;
  }
  PacketHeader& h = r.header;
  h.from.node = Get16(b, 0);
  h.to.node = Get16(b, 2);
  h.year = Get16(b, 4);
  h.month = Get16(b, 6);
  h.day = Get16(b, 8);
  h.hour = Get16(b, 10);
  h.minute = Get16(b, 12);
  h.second = Get16(b, 14);
  h.from.net = Get16(b, 20);
  h.to.net = Get16(b, 22);
  h.password.assign(b.substr(26, kPacketPasswordSize));
  // A password of all eight bytes has no NUL: find gives npos, and min keeps the whole length.
  h.password.resize(std::min(h.password.find('\0'), h.password.size()));
  h.from.zone = Get16(b, 34);
  h.to.zone = Get16(b, 36);
  const uint16_t capability = Get16(b, 44);
  // The word at 40 is swapped and compared with the one at 44, so 0x0100 matches 0x0001. Two zero
  // words match as well, hence the bit test.
  const bool plus = capability == static_cast<uint16_t>(Get16(b, 40) << 8 | Get16(b, 40) >> 8) &&
                    (capability & kCapability) != 0;
  h.productCode = static_cast<uint16_t>(static_cast<unsigned char>(b[24]));
  h.revisionMajor = static_cast<uint8_t>(b[25]);
  if (plus) {
    h.productCode |= static_cast<uint16_t>(static_cast<unsigned char>(b[42]) << 8);
    h.revisionMinor = static_cast<uint8_t>(b[43]);
    // A zero zone here leaves the one read from offset 34 or 36.
    if (Get16(b, 46)) h.from.zone = Get16(b, 46);
    if (Get16(b, 48)) h.to.zone = Get16(b, 48);
    h.from.point = Get16(b, 50);
    h.to.point = Get16(b, 52);
    if (h.from.net == kPointNet && h.from.point) h.from.net = Get16(b, 38);
  }
  r.headerRead = true;
  size_t at = kHeaderSize;
  while (true) {
    // The subtraction cannot wrap: at starts at 58 within at least 58 bytes, then stands one past
    // a NUL that was found.
    if (b.size() - at < 2) {
      find(at, "the packet ends without its end mark (truncated)");
      return r;
    }
    const uint16_t type = Get16(b, at);
    if (type == 0) {
      // Speaks of the end mark only: a message left out for its long text does not clear it.
      r.whole = true;
      if (b.size() - at > 2)
        find(at + 2, std::to_string(b.size() - at - 2) + " bytes after the packet's end mark");
      return r;
    }
    if (type != kMessageType) {
      find(at, "a message of type " + std::to_string(type) + ", not a packed message");
      return r;
    }
    if (b.size() - at < kMessageFixed) {
      find(at, "the packet ends inside a message's header (truncated)");
      return r;
    }
    PackedMessage m;
    m.offset = at;
    m.from.node = Get16(b, at + 2);
    m.to.node = Get16(b, at + 4);
    m.from.net = Get16(b, at + 6);
    m.to.net = Get16(b, at + 8);
    m.attribute = Get16(b, at + 10);
    m.cost = Get16(b, at + 12);
    const std::string_view date = b.substr(at + 14, kDateField);
    m.dateTime.assign(date.substr(0, date.find('\0')));
    size_t p = at + kMessageFixed;
    if (!GetString(b, &p, kNameRoom, &m.toName) || !GetString(b, &p, kNameRoom, &m.fromName) ||
        !GetString(b, &p, kSubjectRoom, &m.subject)) {
      // p still stands at the field that failed. No NUL from there on means the bytes ran out;
      // otherwise the field is too long.
      find(at, b.find('\0', p) == std::string_view::npos
                   ? "the packet ends inside a message's header (truncated)"
                   : "a message whose names or subject are longer than their room");
      return r;
    }
    const size_t end = b.find('\0', p);
    if (end == std::string_view::npos) {
      find(at, "the packet ends inside a message's text (truncated)");
      return r;
    }
    // The text's end is known, so a message that is too long is left out and reading goes on after
    // it. A text of exactly longestText bytes is kept.
    if (end - p > longestText) {
      find(at, "a message of " + std::to_string(end - p) + " bytes of text, more than " +
                   std::to_string(longestText));
    } else {
      m.text.assign(b.substr(p, end - p));
      r.messages.push_back(std::move(m));
    }
    at = end + 1;
  }
}

bool PacketPasswordMatches(std::string_view got, std::string_view expected) {
  // Equal sizes keep expected[i] in range below; two empty passwords match.
  if (got.size() != expected.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    // Folds ASCII letters only, 'a' (97) to 'A' (65), whatever the locale; other bytes must be
    // equal.
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(got[i]) != up(expected[i])) return false;
  }
  return true;
}

}  // namespace zarvo::sysop
