// SPDX-License-Identifier: MIT
// The host's drop file SFDOORS.DAT: who the caller is, how the caller is
// connected and when the logon time runs out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform.h"
#include "core/run_facts.h"
#include "dropfile/host_drop_files.h"

namespace zarvo {

inline constexpr const char* kDropFileName = "SFDOORS.DAT";

/// True when `line` starts with a number ParseMinutes reads (leading
/// spaces, a sign, a point, then a digit).
bool StartsWithNumber(std::string_view line);

/// The drop file the door reads and its format: the one ZARVO_DROPFILE
/// names (its format by its name), else BBSDEV_DRP's, else SFDOORS.DAT.
/// *how: the setting that named it, or "".
std::string DropFileNamed(DropFileSource& source, DropFormat* format, std::string* how);

/// Reads the drop file into *info: the file DropFileNamed gives, and for
/// DOOR32.SYS and BBSDEV.DRP the remote line they name, checked (with
/// DOOR_SOCKET_FD and ZARVO_COM1 where line 2 cannot be used). A failure
/// names the file, and the line where one is at fault.
Status ReadDropFile(DropFileSource& source, int32_t startTime, DropInfo* info);

/// Reads what the host tells the door at start-up into *facts (its
/// startTime already set): the drop file, the node number (the drop file's,
/// else ZARVO_NODE) and the answer file (ZARVO_ANSWERS, %N the node). The
/// line's choice goes to the sysop as a notice.
Status ReadHostFacts(DropFileSource& source, RunFacts* facts);

}  // namespace zarvo
