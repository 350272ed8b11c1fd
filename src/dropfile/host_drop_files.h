// SPDX-License-Identifier: MIT
// The drop files other board hosts write (DOOR32.SYS, DOOR.SYS,
// DORINFOn.DEF, BBSDEV.DRP): which one a file name names, how many lines to read, and
// the values the door takes from those lines. Pure: the caller reads the
// file and opens the remote line; a line chooser only asks the host's
// settings and what the door inherited.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform.h"
#include "format/caller_description.h"

namespace zarvo {

/// The serial device and speed BBSDEV.DRP's reports give as an example.
inline constexpr std::string_view kSerialLineExample = "/dev/ttyS0,38400";

enum class DropFormat {
  kUnknown,
  kSfDoors,  // SFDOORS.DAT, read by ReadDropFile
  kDoor32Sys,
  kDoorSys,
  kDorInfo,
  kBbsDev,
};

/// How the drop file says the caller is connected.
enum class RemoteKind {
  kLocal,  // the local keyboard
  kPort,   // COM port portText, through ZARVO_COM<n>
  kFd,     // an inherited descriptor (remoteFd); DOOR32.SYS names -1 as remoteFd when it names none
  kStdio,  // standard input and output
  kDevice,  // a serial device by its path
};

/// What the door needs from a host's drop file.
/// The caller and the remote line (baudText "0" whenever localMode), and the
/// logon time the file gives.
struct HostDropValues : CallerDescription {
  double minutes = 0;        // logon time left, as ParseMinutes reads it
  int minutesLine = 0;       // the line the minutes came from
  RemoteKind remote = RemoteKind::kPort;
  int door32Type = -1;       // DOOR32.SYS line 1
  int node = 0;              // 0 when the file gives none
  bool logoffGiven = false;  // BBSDEV.DRP line 11 holds a time
  int64_t logoffUnix = 0;    // that time, in seconds since 1970 UTC
};

/// The number at the start of `line`: leading spaces, an optional sign,
/// digits, an optional point and fraction. Anything else ends the number; a
/// line without one is 0.
double ParseMinutes(std::string_view line);

/// startTime + minutes * 60, rounded; empty when it does not fit 32 bits.
std::optional<int32_t> ComputeDeadline(int32_t startTime, double minutes);

class LineReader;

/// Picks the remote line from what the parser read and what the host hands
/// over (its settings, the descriptors the door inherited): fills *values
/// and says which line and why in *choice. `name`: the file as reports
/// name it.
using RemoteChooser = Status (*)(DropFileSource& source, const std::string& name,
                                 HostDropValues* values, std::string* choice);

/// A row of the drop-file formats' table: what the format is called, the
/// file names that are one, how many of its lines are read and its parser.
struct DropFormatKind {
  DropFormat format;
  const char* name;     // for reports: "DOOR32.SYS", "DORINFOn.DEF"
  const char* example;  // a file of the format, as --help names it: "DORINFO1.DEF"
  bool (*named)(std::string_view baseName);  // in any case
  size_t linesNeeded;  // from the start of the file
  size_t linesRead;    // when they are there (DOOR32.SYS's node on line 11)
  int connectionLine;  // the line that says how the caller is connected
  int portLine;        // the line that names the COM port, for reports; 0: none
  /// Null for SFDOORS.DAT, which ReadDropFile reads itself.
  Status (*parse)(const LineReader& in, HostDropValues* out);
  /// A host setting that names a file of the format whatever its name
  /// ("BBSDEV_DRP"); reports then name the file by its format. Null: none.
  const char* pathSetting = nullptr;
  /// Null: the remote line is the one the parser read.
  RemoteChooser chooseRemote = nullptr;
};

/// Every format the door reads, in the order messages name them.
const std::vector<DropFormatKind>& DropFormatKinds();
/// The row of `format`; null for kUnknown.
const DropFormatKind* FindDropFormat(DropFormat format);
/// The formats' names, "A, B, C<last>D"; `hostsOnly`: those of other hosts,
/// without SFDOORS.DAT.
std::string DropFormatNames(bool hostsOnly, const char* last);
/// The other hosts' files as --help names them: "DOOR32.SYS, ..., BBSDEV.DRP".
std::string HostDropFileExamples();
/// The line that says how the caller is connected, for reports.
int ConnectionLine(DropFormat format);
/// The line that names the COM port, for reports; 0 where none does.
int PortLine(DropFormat format);

/// The format named by the base name of `path`, in any case: door32.sys,
/// door.sys, dorinfo*.def, bbsdev.drp, sfdoors.dat; kUnknown for anything
/// else.
DropFormat DropFormatForFileName(std::string_view path);

/// How many lines from the start of the file the parser needs (the
/// table's). 0 for kUnknown.
size_t LinesNeeded(DropFormat format);
/// How many lines it reads when they are there: DOOR32.SYS's node on line
/// 11 is read when the host wrote it.
size_t LinesRead(DropFormat format);

/// The file's own name for a format, for reports: "DOOR32.SYS".
const char* FormatName(DropFormat format);

/// An RFC 3339 date and time ("2026-12-24T18:30:00+01:00", a fraction and
/// "Z" allowed) as seconds since 1970 UTC; false when it is not one.
bool ParseRfc3339(std::string_view text, int64_t* unixSeconds);

/// A node number: digits, 1 to 65535 (0 for none is refused here).
bool ParseNodeNumber(std::string_view text, int* node);

/// Fills *out from `lines` (the file's first lines, line ends removed) of a
/// DOOR32.SYS, DOOR.SYS, DORINFOn.DEF or BBSDEV.DRP file. A failure names
/// the file (the base name of `shownName`) and the line that is missing or
/// wrong; *out is then unspecified. SFDOORS.DAT and kUnknown are refused:
/// ReadDropFile reads SFDOORS.DAT.
Status ParseHostDropFile(DropFormat format, std::string_view shownName,
                         const std::vector<std::string>& lines, HostDropValues* out);

/// Computes the deadline from values.minutes as ReadDropFile does from line
/// 7 of SFDOORS.DAT. A failure names the file and the line when it does not
/// fit 32 bits.
Status HostDeadline(const HostDropValues& values, std::string_view shownName, int32_t startTime,
                    int32_t* deadline);

}  // namespace zarvo
