// SPDX-License-Identifier: MIT
// `zarvo-sysop mail ADDRESS`: each caller's block read on standard input
// (as the completion hook gets it) sent as a letter through sendmail.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "answers/block_letter.h"

namespace zarvo::sysop {

struct MailOptions {
  std::string to;
  std::string from;  // empty: Zarvo at this user and host
};

/// The RFC 5322 message for one letter, with LF line ends (as sendmail -t
/// takes it). `date` and `messageId` are given, so that it can be tested.
std::string MailMessage(const answers::Letter& letter, const MailOptions& options,
                        const std::string& date, const std::string& messageId);

/// True when `address` is one plain address (local@domain, or a local
/// name), nothing that could add a header or a recipient.
bool PlainAddress(const std::string& address);

/// Exit status: 0 sent, 1 sendmail failed, 2 bad input or address.
int RunMail(const MailOptions& options, std::istream& in, std::ostream& err);

}  // namespace zarvo::sysop
