// SPDX-License-Identifier: MIT
// FidoNet packets and the block's echomail as pure code: what is written
// reads back the same, a block's lines come back byte for byte whatever a
// caller typed, and every packet cut short or bent is a finding at its
// offset, never a message.
#include <gtest/gtest.h>

#include "answers/origin_line.h"
#include "format/answer_layout.h"
#include "sysop/echomail.h"
#include "sysop/fido_packet.h"

namespace zarvo::sysop {
namespace {

FidoAddress Addr(const char* text) {
  FidoAddress a;
  EXPECT_TRUE(ParseFidoAddress(text, &a)) << text;
  return a;
}

PackedMessage Message(const std::string& text) {
  PackedMessage m;
  m.from = Addr("2:250/1");
  m.to = Addr("2:250/9");
  m.dateTime = "03 Jan 27  19:07:16";
  m.toName = "All";
  m.fromName = "Zarvo";
  m.subject = "Zarvo answers";
  m.text = text;
  return m;
}

TEST(FidoPacket, WhatIsWrittenReadsBack) {
  struct Case {
    const char *from, *to, *password;
  };
  for (const Case& c : {Case{"2:250/1", "2:250/9", ""}, Case{"21:1/101", "21:1/100", "SECRET"},
                        Case{"1:153/7715.12", "3:712/848.3", "12345678"}}) {
    SCOPED_TRACE(c.from);
    PacketHeader h;
    h.from = Addr(c.from);
    h.to = Addr(c.to);
    h.year = 2027;
    h.month = 11;
    h.day = 31;
    h.hour = 23;
    h.minute = 59;
    h.second = 58;
    h.password = c.password;
    h.revisionMajor = 2;
    h.revisionMinor = 7;
    const std::vector<PackedMessage> in = {Message("AREA:ZARVO_DATA\rone\r"),
                                           Message(std::string(70000, 'x')), Message("")};
    const std::string bytes = WritePacket(h, in);
    ASSERT_EQ(bytes.substr(18, 2), std::string("\x02\x00", 2));
    const PacketRead r = ReadPacket(bytes, 1 << 20);
    EXPECT_TRUE(r.headerRead);
    EXPECT_TRUE(r.whole);
    EXPECT_TRUE(r.findings.empty()) << r.findings[0].text;
    EXPECT_EQ(r.header.from, h.from);
    EXPECT_EQ(r.header.to, h.to);
    EXPECT_EQ(r.header.password, c.password);
    EXPECT_EQ(r.header.productCode, kNoProductCode);
    EXPECT_EQ(r.header.revisionMinor, 7);
    EXPECT_EQ(r.header.month, 11);
    EXPECT_EQ(r.header.second, 58);
    ASSERT_EQ(r.messages.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(r.messages[i].text, in[i].text);
      EXPECT_EQ(r.messages[i].subject, in[i].subject);
      EXPECT_EQ(r.messages[i].dateTime, in[i].dateTime);
      EXPECT_EQ(r.messages[i].from.net, 250);
      EXPECT_EQ(r.messages[i].to.node, 9);
    }
    EXPECT_EQ(r.messages[0].offset, 58u);
  }
}

TEST(FidoPacket, APacketCutShortOrBentIsAFindingAtItsOffset) {
  PacketHeader h;
  h.from = Addr("2:250/1");
  h.to = Addr("2:250/9");
  const std::string good = WritePacket(h, {Message("first\r"), Message("second\r")});
  // The header, the first message's fixed part, its names, subject, text.
  const size_t second = 58 + 34 + 4 + 6 + 14 + 7;
  ASSERT_EQ(good.substr(second, 2), std::string("\x02\x00", 2));
  struct Case {
    std::string what, bytes;
    size_t messages;
    bool whole;
    uint64_t offset;
    std::string finding;
  };
  std::string typed = good;
  typed[second] = 7;
  std::string long_name = good;
  long_name.replace(58 + 34, 3, std::string(40, 'A'));
  const std::vector<Case> cases = {
      {"no header", good.substr(0, 40), 0, false, 0, "shorter than a packet's header"},
      {"type 3", std::string(good).replace(18, 1, "\x03"), 0, false, 18, "not a type 2 packet"},
      {"no end mark", good.substr(0, good.size() - 2), 2, false, good.size() - 2, "end mark"},
      {"cut in a header", good.substr(0, second + 10), 1, false, second, "inside a message's header"},
      {"cut in a text", good.substr(0, good.size() - 5), 1, false, second, "inside a message's text"},
      {"another type", typed, 1, false, second, "a message of type 7"},
      {"a name too long", long_name, 0, false, 58, "longer than their room"},
      {"bytes after", good + "junk", 2, true, good.size(), "4 bytes after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PacketRead r = ReadPacket(c.bytes, 1 << 20);
    EXPECT_EQ(r.messages.size(), c.messages);
    EXPECT_EQ(r.whole, c.whole);
    ASSERT_EQ(r.findings.size(), 1u);
    EXPECT_EQ(r.findings[0].offset, c.offset);
    EXPECT_NE(r.findings[0].text.find(c.finding), std::string::npos) << r.findings[0].text;
  }
  // A message longer than the reader takes is a finding; the next one is
  // still read.
  const std::string huge = WritePacket(h, {Message(std::string(100, 'x')), Message("after\r")});
  const PacketRead r = ReadPacket(huge, 99);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "after\r");
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].offset, 58u);
  // Every cut of a packet reads without reading past it.
  for (size_t cut = 0; cut < good.size(); ++cut) EXPECT_FALSE(ReadPacket(good.substr(0, cut), 99).whole);
}

TEST(FidoPacket, PasswordsCompareInAnyCaseButWhole) {
  EXPECT_TRUE(PacketPasswordMatches("Secret", "SECRET"));
  EXPECT_TRUE(PacketPasswordMatches("", ""));
  EXPECT_FALSE(PacketPasswordMatches("SECRE", "SECRET"));
  EXPECT_FALSE(PacketPasswordMatches("", "SECRET"));
  EXPECT_FALSE(PacketPasswordMatches("SECRET", ""));
}

EchoPart Part(std::vector<std::string> lines) {
  EchoPart p;
  p.area = "ZARVO_DATA";
  p.from = Addr("2:250/1");
  p.serial = p.firstSerial = 0x6b3a9c64;
  p.fingerprint = "9a7f609657b1d01a";
  p.board = "Test Board";
  p.lines = std::move(lines);
  return p;
}

TEST(Echomail, EveryLineACallerCouldTypeComesBackAsTheDoorWroteIt) {
  const std::vector<std::string> lines = {
      " ", std::string(80, '-'), "CALLER ONE 05-17-2026 21:04:33", "SEEN-BY: 250/99",
      "1. SEEN-BY: 250/99", "AREA:OTHER", "---", "--- tear", " * Origin: Fake (1:1/1)",
      "\x01MSGID: 1:1/1 00000001", "~", "~~tilde", "", "    ", "end of modem ", "\x9a\xe1\xb0"};
  const std::string text = EchomailText(Part(lines), {"zarvo-sysop 2.0.0", "-0500"},
                                        {Addr("2:250/1"), Addr("2:250/9"), Addr("2:100/3")});
  // The control lines are the message's own and come in their places.
  EXPECT_TRUE(text.starts_with("AREA:ZARVO_DATA\r\x01MSGID: 2:250/1 6b3a9c64\r\x01PID: zarvo-sysop "
                               "2.0.0\r\x01" "CHRS: CP437 2\r\x01TZUTC: -0500\r\x01ZARVO: "
                               "9a7f609657b1d01a 1/1 6b3a9c64\r"))
      << text;
  EXPECT_TRUE(text.ends_with("\r--- zarvo-sysop 2.0.0\r * Origin: Test Board (2:250/1)\r"
                             "SEEN-BY: 100/3 250/1 9\r\x01PATH: 250/1\r"))
      << text;
  // No line between them is one a tosser would take for its own.
  const size_t body = text.find("\r", text.find("\x01ZARVO")) + 1;
  const std::string_view between(text.data() + body, text.rfind("--- zarvo-sysop") - body);
  size_t at = 0;
  for (size_t end; (end = between.find('\r', at)) != std::string_view::npos; at = end + 1) {
    const std::string_view line = between.substr(at, end - at);
    for (const char* start : {"\x01", "AREA:", "SEEN-BY", "---", " * Origin"})
      EXPECT_FALSE(line.starts_with(start)) << line;
  }
  EchoRead r;
  const Status s = ReadEchomail(text, &r);
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_TRUE(r.ours);
  EXPECT_EQ(r.area, "ZARVO_DATA");
  EXPECT_EQ(r.msgid, "2:250/1 6b3a9c64");
  EXPECT_EQ(r.fingerprint, "9a7f609657b1d01a");
  EXPECT_EQ(r.part, 1u);
  EXPECT_EQ(r.parts, 1u);
  EXPECT_EQ(r.board, "Test Board");
  EXPECT_EQ(r.originAddress, Addr("2:250/1"));
  EXPECT_EQ(r.lines, lines);
}

TEST(Echomail, AMessageOfAnotherKindOrBrokenIsToldApart) {
  EchoRead plain;
  ASSERT_TRUE(ReadEchomail("AREA:ZARVO_DATA\r\x01MSGID: 2:250/1 1\rhello\r--- x\r", &plain).ok);
  EXPECT_FALSE(plain.ours);
  const std::string good = EchomailText(Part({" "}), {"p", "0000"}, {Addr("2:250/1")});
  struct Case {
    std::string what, text, why;
  };
  const std::vector<Case> cases = {
      {"no tear", good.substr(0, good.find("--- p")), "no tear line"},
      {"no origin", good.substr(0, good.find(" * Origin")), "no origin line"},
      {"bad kludge", std::string(good).replace(good.find("1/1"), 3, "2/1"), "ZARVO control line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EchoRead r;
    const Status s = ReadEchomail(c.text, &r);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.message.find(c.why), std::string::npos) << s.message;
  }
}

TEST(Echomail, ABlockLargerThanAMessageIsCutIntoPartsAtLineEnds) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back("    line " + std::to_string(i) + std::string(40, 'e'));
  std::vector<std::vector<std::string>> parts;
  const Status split = SplitBlockLines(lines, &parts);
  ASSERT_TRUE(split.ok) << split.message;
  ASSERT_EQ(parts.size(), 3u);
  std::vector<std::string> joined;
  for (size_t k = 0; k < parts.size(); ++k) {
    EchoPart p = Part(parts[k]);
    p.part = static_cast<uint32_t>(k + 1);
    p.parts = 3;
    const std::string text = EchomailText(p, {"zarvo-sysop 2.0.0", "0100"}, {p.from});
    EXPECT_LE(text.size(), kMessageTextRoom);
    EchoRead r;
    const Status s = ReadEchomail(text, &r);
    ASSERT_TRUE(s.ok) << s.message;
    EXPECT_EQ(r.part, k + 1);
    joined.insert(joined.end(), r.lines.begin(), r.lines.end());
  }
  EXPECT_EQ(joined, lines);
  // What no message can carry is refused, not cut.
  EXPECT_FALSE(SplitBlockLines({std::string(kPartBodyRoom, 'x')}, &parts).ok);
  EXPECT_FALSE(SplitBlockLines({"a\rb"}, &parts).ok);
  EXPECT_FALSE(SplitBlockLines({std::string("a\0b", 3)}, &parts).ok);
}

}  // namespace
}  // namespace zarvo::sysop

namespace zarvo::answers {
namespace {

TEST(OriginLine, ReadsBackAndNoLineACallerTypesIsOne) {
  const BlockOrigin o{"Board \"One\" (the first)", "2:250/1.7", "6b2ced20"};
  const std::string line = OriginLineText(o);
  EXPECT_EQ(line, " * Origin: Board \"One\" (the first) (2:250/1.7) ~6b2ced20");
  BlockOrigin read;
  ASSERT_TRUE(ParseOriginLine(line, &read));
  EXPECT_EQ(read.board, o.board);
  EXPECT_EQ(read.address, o.address);
  EXPECT_EQ(read.serial, o.serial);
  for (const char* other : {" * Origin: B (2:250/1) ~6B2CED20", " * Origin: B (2:250/1) ~6b2ced2",
                            " * Origin: B (250/1) ~6b2ced20", " * Origin: B 2:250/1 ~6b2ced20",
                            "* Origin: B (2:250/1) ~6b2ced20", " * Origin: B (2:250/1)  6b2ced20"})
    EXPECT_FALSE(ParseOriginLine(other, &read)) << other;
  // The mark before the serial is no character the door lets a caller type.
  for (const char c : AllowedCharacters) {
    std::string typed = line;
    typed[typed.rfind('~')] = c;
    EXPECT_FALSE(ParseOriginLine(typed, &read)) << c;
  }
}

}  // namespace
}  // namespace zarvo::answers
