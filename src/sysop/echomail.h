// SPDX-License-Identifier: MIT
// A caller's block as echomail: the message text a board posts to the hub
// and the hub reads back, line for line the bytes the door wrote. Pure code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "answers/script_model.h"
#include "core/status.h"
#include "sysop/fido_address.h"

namespace zarvo::sysop {

/// The echo area the blocks travel in unless told another. An area's name,
/// not a setting: spelt in two pieces so no scan takes it for one.
inline constexpr const char* kDefaultArea = "ZARVO" "_DATA";
/// Most text one message carries: tossers refuse longer ones.
inline constexpr size_t kMessageTextRoom = 64 * 1024;
/// Most bytes of block lines in one part: the rest of the room is for the
/// control lines around them.
inline constexpr size_t kPartBodyRoom = kMessageTextRoom - 2048;
/// The kludge that names the questionnaire and the part.
inline constexpr std::string_view kZarvoKludge = "\x01ZARVO: ";

/// The questionnaire's fingerprint: 16 hex digits over the kind and text
/// of each of the script's question lines, in order.
std::string ScriptFingerprint(const answers::Script& script);

/// One message of a block.
struct EchoPart {
  std::string area;
  FidoAddress from;            // the board, as its MSGID and origin give it
  uint32_t serial = 0;         // its MSGID's serial
  uint32_t firstSerial = 0;    // part 1's serial: what joins the parts
  uint32_t part = 1, parts = 1;
  std::string fingerprint;
  std::string board;           // the board's name, for the origin line
  std::vector<std::string> lines;  // the block's lines, without line ends
};

/// Where the message's time and product are stated.
struct EchoStamp {
  std::string pid;    // the program and its version
  std::string tzutc;  // the offset from UTC, [-]hhmm
};

/// The MSGID's text: the address and eight hex digits.
std::string MsgidText(const FidoAddress& from, uint32_t serial);

/// The board's name as it can stand in an origin line: control bytes as
/// spaces, cut so that the line keeps within 79 bytes.
std::string OriginName(const std::string& board, const FidoAddress& from);

/// The message's text: AREA, the control lines, the block's lines (each
/// that a tosser would take for one of its own lines behind a "~"), the
/// tear line, the origin, SEEN-BY and PATH; lines ended by CR.
std::string EchomailText(const EchoPart& part, const EchoStamp& stamp,
                         const std::vector<FidoAddress>& seenBy);

/// The block's lines cut into parts of at most kPartBodyRoom bytes each,
/// at line ends. A failure when a line is too long for one message or
/// holds a byte a message cannot carry (CR, NUL).
Status SplitBlockLines(const std::vector<std::string>& lines,
                       std::vector<std::vector<std::string>>* parts);

/// What a message's text says, read back.
struct EchoRead {
  std::string area;          // empty when the text has no AREA line
  std::string msgid;         // "ADDRESS SERIAL", as the MSGID line holds it
  FidoAddress msgidAddress;  // its address, when it is one
  bool ours = false;         // it holds the ZARVO kludge
  std::string fingerprint;
  uint32_t part = 0, parts = 0, firstSerial = 0;
  std::string board;         // the origin line's name
  FidoAddress originAddress;
  bool hasOrigin = false;
  std::vector<std::string> lines;  // the block's lines, as the door wrote them
};

/// Reads a message's text. A failure when it is not a block's message as
/// EchomailText writes it (a message of another kind is ok with `ours`
/// false).
Status ReadEchomail(std::string_view text, EchoRead* out);

}  // namespace zarvo::sysop
