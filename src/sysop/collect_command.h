// SPDX-License-Identifier: MIT
// `zarvo-sysop collect`, at the hub: the blocks the boards posted, read
// from the packets the mailer left in its inbound (and from a *.MSG area
// the hub's tosser wrote), each appended once to a network answer file in
// the door's layout, followed by an origin line naming its board.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "sysop/echomail.h"
#include "sysop/fido_address.h"

namespace zarvo::sysop {

struct CollectOptions {
  std::vector<std::string> inbound;   // the mailer's inbound directories
  std::vector<std::string> msgAreas;  // *.MSG directories of the area
  std::string answers;                // the network answer file
  std::string area = kDefaultArea;
  std::string script = "ZARVO.QUE";
  std::string boards;  // the boards' file: "ADDRESS [PACKET-PASSWORD]" a line
  FidoAddress hub;     // packets must be addressed to it
  bool keep = false;   // leave every packet in place
  /// A truncated packet changed this recently is still arriving.
  int settleSeconds = 60;
};

/// The boards' file: each board's address and packet password (empty for
/// none).
struct KnownBoard {
  FidoAddress address;
  std::string password;
};
Status ReadBoards(const std::string& file, std::vector<KnownBoard>* boards);

/// Exit status: 0 collected, 1 with findings, 2 a file or directory failed.
int RunCollect(const CollectOptions& options, std::ostream& out, std::ostream& err);

}  // namespace zarvo::sysop
