// SPDX-License-Identifier: MIT
// The serial number of a FidoNet MSGID, shared by every kind of message
// this system writes (netmail, echomail): each run takes its serials from
// one file, under a lock, so no two messages from this address carry the
// same id, whatever runs or processes wrote them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "core/status.h"

namespace zarvo::sysop {

/// The serial file of a netmail or outbound directory: a dot file beside
/// it, in its parent, so the directory holds nothing but messages and the
/// directories of one system's spool share one sequence.
std::string MsgidSerialFile(const std::string& directory);

/// Reserves `count` serials in a row and sets *first to the first of them.
/// They follow the last one the file holds, and never lie below `now` (the
/// seconds since 1970), so a lost file does not give out recent ids again.
/// A failure when the file cannot be opened, locked or written.
Status ReserveMsgidSerials(const std::string& serialFile, uint32_t count, time_t now,
                           uint32_t* first);

}  // namespace zarvo::sysop
