// SPDX-License-Identifier: MIT
// `zarvo-sysop netmail DIR`: each caller's block read on standard input
// written as a FidoNet stored message (N.MSG) into a netmail directory,
// where the board's mail tosser picks it up.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "answers/block_letter.h"
#include "sysop/fido_address.h"

namespace zarvo::sysop {

struct NetmailOptions {
  std::string directory;
  std::string to;            // the recipient's name
  std::string from = "Zarvo";  // the sender's name
  FidoAddress fromAddress, toAddress;
};


/// The stored message's bytes: the 190-byte header, then the text (kludge
/// lines first, lines ended by CR) and a NUL. `when` is its date and time.
std::string StoredMessage(const answers::Letter& letter, const NetmailOptions& options, time_t when,
                          uint32_t serial);

/// Exit status: 0 written, 1 the directory or a file failed, 2 bad input.
int RunNetmail(const NetmailOptions& options, std::istream& in, std::ostream& out,
               std::ostream& err);

}  // namespace zarvo::sysop
