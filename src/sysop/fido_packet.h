// SPDX-License-Identifier: MIT
// FidoNet packets of type 2+ (the 58-byte header with the capability word,
// zones and points) and the packed messages in them: written and read as
// pure functions over bytes, so a parse of a written packet gives it back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sysop/fido_address.h"

namespace zarvo::sysop {

/// Longest packet password: eight bytes, NUL-padded in the header.
inline constexpr size_t kPacketPasswordSize = 8;
/// The product code of a program without one of its own.
inline constexpr uint16_t kNoProductCode = 0x00fe;

struct PacketHeader {
  FidoAddress from, to;
  /// When the packet was made, local time: year, month 0-11, day 1-31.
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::string password;  // at most kPacketPasswordSize bytes
  uint16_t productCode = kNoProductCode;
  uint8_t revisionMajor = 0, revisionMinor = 0;
};

struct PackedMessage {
  FidoAddress from, to;  // net and node only: zones travel in the text
  uint16_t attribute = 0, cost = 0;
  std::string dateTime;  // "DD Mon YY  HH:MM:SS", at most 19 bytes
  std::string toName, fromName;  // at most 35 bytes each
  std::string subject;           // at most 71 bytes
  std::string text;              // lines ended by CR; no NUL
  uint64_t offset = 0;           // where it began in the packet read
};

/// The packet's bytes: the header, the messages, the two zero bytes that
/// end it. Fields longer than their room are cut.
std::string WritePacket(const PacketHeader& header, const std::vector<PackedMessage>& messages);

struct PacketFinding {
  uint64_t offset = 0;
  std::string text;
};

struct PacketRead {
  PacketHeader header;
  bool headerRead = false;  // false: too short or no type 2 packet
  /// True when the packet ends as a packet must: the two zero bytes after
  /// the last whole message (bytes after them are a finding).
  bool whole = false;
  std::vector<PackedMessage> messages;  // every whole message, in order
  std::vector<PacketFinding> findings;  // what is not as a packet's bytes must be
};

/// Reads a packet. Messages whose text is longer than `longestText` are
/// findings, not messages. Never reads past `bytes`.
PacketRead ReadPacket(std::string_view bytes, size_t longestText);

/// True when the packet password matches the expected one (letters in any
/// case, as mailers and tossers compare them).
bool PacketPasswordMatches(std::string_view got, std::string_view expected);

}  // namespace zarvo::sysop
