// SPDX-License-Identifier: MIT
// `zarvo-sysop post`: each caller's block read on standard input (as the
// completion hook gets it) posted as echomail to the hub: a type 2+ packet
// in the board's binkley-style outbound, listed in the hub's flow file for
// the mailer to send.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "answers/answer_reader.h"
#include "sysop/echomail.h"
#include "sysop/fido_address.h"

namespace zarvo::sysop {

struct PostOptions {
  std::string area = kDefaultArea;
  FidoAddress from, to;     // this board, and the hub it sends to
  std::string outbound;     // the outbound directory of the hub's zone
  std::string board;        // the board's name, for the origin line
  std::string script = "ZARVO.QUE";
  std::string passwordFile;  // the packet password's file; else ZARVO_PACKET_PASSWORD
  std::string pid;           // the program and its version
  int waitSeconds = 60;      // for the mailer's busy file
};

/// Reads a packet password: the first line of `file`, or when `file` is
/// empty the environment's ZARVO_PACKET_PASSWORD (empty when unset). A
/// failure when it cannot be read or is longer than a packet holds.
Status ReadPacketPassword(const std::string& file, std::string* password);

/// The lines of the block whose header is at `headerLine` of the answer
/// file, as the door wrote them (its header included).
Status ReadDoorBlock(const std::string& answerFile, uint64_t headerLine, std::string* date,
                     std::string* time, std::vector<std::string>* lines);

/// The block's lines as the door wrote them: its header, the lines the
/// reader sets apart (a continuation, a sysop's stop, a number prefix left
/// alone) in their places. Its origin line, in a network file, is not one.
std::vector<std::string> DoorLines(const answers::AnswerBlock& block);

/// The flow file and the busy file of `to` in `outbound`: NNNNnnnn.flo and
/// .bsy, a point's in NNNNnnnn.pnt/.
void FlowNames(const std::string& outbound, const FidoAddress& to, std::string* flow,
               std::string* busy);

/// Appends `line` (with its LF) to the flow file while holding the busy
/// file, created exclusively, waiting at most `waitSeconds` for another
/// holder.
Status AppendToFlow(const std::string& flow, const std::string& busy, const std::string& line,
                    int waitSeconds);

/// Exit status: 0 posted, 1 the outbound failed, 2 bad input or settings.
int RunPost(const PostOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace zarvo::sysop
