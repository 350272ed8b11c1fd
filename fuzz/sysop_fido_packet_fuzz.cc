// SPDX-License-Identifier: MIT
// FidoNet packets of any bytes: the reader never reads past them, and what
// it read, written again, reads back the same: header and every message,
// field for field. Origin lines too: one that parses is written back to
// itself, and any origin written parses back to what was written.
#include <cstdint>
#include <string>

#include "answers/origin_line.h"
#include "fuzz_check.h"
#include "sysop/fido_packet.h"

namespace {

using zarvo::sysop::PackedMessage;
using zarvo::sysop::PacketHeader;

bool SameHeader(const PacketHeader& a, const PacketHeader& b) {
  return a.from == b.from && a.to == b.to && a.year == b.year && a.month == b.month &&
         a.day == b.day && a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
         a.password == b.password && a.productCode == b.productCode &&
         a.revisionMajor == b.revisionMajor && a.revisionMinor == b.revisionMinor;
}

/// `b` read back from `a` written: the same, each field cut to the room
/// the writer gives it.
bool SameMessage(const PackedMessage& a, const PackedMessage& b) {
  return a.from == b.from && a.to == b.to && a.attribute == b.attribute && a.cost == b.cost &&
         a.dateTime.substr(0, 19) == b.dateTime && a.toName.substr(0, 35) == b.toName &&
         a.fromName.substr(0, 35) == b.fromName && a.subject.substr(0, 71) == b.subject &&
         a.text == b.text;
}

void CheckOrigin(const std::string& line) {
  zarvo::answers::BlockOrigin origin;
  if (zarvo::answers::ParseOriginLine(line, &origin)) {
    zarvo::answers::BlockOrigin again;
    FUZZ_CHECK(zarvo::answers::ParseOriginLine(zarvo::answers::OriginLineText(origin), &again));
    FUZZ_CHECK(again.board == origin.board && again.address == origin.address &&
               again.serial == origin.serial);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const zarvo::sysop::PacketRead read = zarvo::sysop::ReadPacket(bytes, 4096);
  for (const auto& f : read.findings) FUZZ_CHECK(f.offset <= bytes.size());
  for (const auto& m : read.messages) {
    FUZZ_CHECK(m.offset < bytes.size());
    FUZZ_CHECK(m.text.size() <= 4096);
    FUZZ_CHECK(m.text.find('\0') == std::string::npos);
    // The origin lines a hub reads are lines of a message's text.
    for (size_t start = 0, cr; start < m.text.size(); start = cr + 1) {
      cr = m.text.find('\r', start);
      if (cr == std::string::npos) cr = m.text.size();
      CheckOrigin(m.text.substr(start, cr - start));
    }
  }
  CheckOrigin(bytes);
  if (!read.headerRead) return 0;
  // What was read, written: a packet as the writer makes them (fields cut
  // to their room, a point's net in the header as the writer puts it).
  // Parsed, it gives back its messages; written again and parsed, its
  // header too.
  const std::string written = zarvo::sysop::WritePacket(read.header, read.messages);
  const zarvo::sysop::PacketRead back = zarvo::sysop::ReadPacket(written, 4096);
  FUZZ_CHECK(back.headerRead && back.whole && back.findings.empty());
  FUZZ_CHECK(back.messages.size() == read.messages.size());
  for (size_t i = 0; i < back.messages.size(); ++i)
    FUZZ_CHECK(SameMessage(read.messages[i], back.messages[i]));
  const std::string again = zarvo::sysop::WritePacket(back.header, back.messages);
  const zarvo::sysop::PacketRead third = zarvo::sysop::ReadPacket(again, 4096);
  FUZZ_CHECK(SameHeader(third.header, back.header));
  FUZZ_CHECK(third.messages.size() == back.messages.size());
  return 0;
}
