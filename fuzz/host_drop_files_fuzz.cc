// SPDX-License-Identifier: MIT
// DOOR32.SYS, DOOR.SYS, DORINFOn.DEF and BBSDEV.DRP of any lines (the first
// byte picks the format): a refusal names the file; a file taken gives a
// caller whose name's words are all in the file, the minutes as the line
// they came from reads, and a node a board can have.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dropfile/host_drop_files.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using zarvo::DropFormat;
  const DropFormat formats[] = {DropFormat::kDoor32Sys, DropFormat::kDoorSys,
                                DropFormat::kDorInfo, DropFormat::kBbsDev};
  const DropFormat format = formats[data[0] % 4];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> lines = SplitLines(bytes);
  const std::string name = zarvo::FormatName(format);
  zarvo::HostDropValues v;
  if (const zarvo::Status s = zarvo::ParseHostDropFile(format, "/some/dir/" + name, lines, &v); !s.ok) {
    FUZZ_CHECK(s.message.find(name) != std::string::npos);
    return 0;
  }
  std::istringstream words(v.userName);
  for (std::string word; words >> word;) FUZZ_CHECK(bytes.find(word) != std::string::npos);
  if (v.minutesLine > 0) FUZZ_CHECK(static_cast<size_t>(v.minutesLine) <= lines.size());
  // BBSDEV.DRP gives a logoff time there, the others the minutes, read as
  // SFDOORS.DAT's line 7 is once blanks and CRs are off both ends.
  if (v.minutesLine > 0 && format != DropFormat::kBbsDev) {
    std::string line = lines[v.minutesLine - 1];
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.back())) line.pop_back();
    while (!line.empty() && blank(line.front())) line.erase(0, 1);
    FUZZ_CHECK(zarvo::ParseMinutes(line) == v.minutes);
  }
  FUZZ_CHECK(v.node >= 0 && v.node <= 65535);
  int32_t deadline = 0;
  if (const zarvo::Status s = zarvo::HostDeadline(v, name, 36000, &deadline); !s.ok)
    FUZZ_CHECK(s.message.find(name) != std::string::npos);
  return 0;
}
