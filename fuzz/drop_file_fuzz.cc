// SPDX-License-Identifier: MIT
// SFDOORS.DAT of any bytes: read without a fault, and the kept fields are
// exactly lines 2, 5, 6 and 10 as a plain split gives them: on LF (one CR
// before it stripped), a byte-order mark before the first line dropped, and
// every line cut again at each CR when the first line still holds one.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dropfile/drop_file.h"
#include "fuzz_check.h"
#include "sim_platform.h"

namespace {

std::vector<std::string> DropFileLines(std::string bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  std::vector<std::string> lines = SplitLines(bytes);
  if (lines.empty() || lines[0].find('\r') == std::string::npos) return lines;
  std::vector<std::string> cut;
  for (const std::string& line : lines) {
    size_t from = 0;
    for (;;) {
      const size_t cr = line.find('\r', from);
      if (cr == std::string::npos) {
        // A CR at a line's very end ends that line and starts none.
        if (from < line.size() || from == 0) cut.push_back(line.substr(from));
        break;
      }
      cut.push_back(line.substr(from, cr - from));
      from = cr + 1;
    }
  }
  return cut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  zarvo::test::SimPlatform sim;
  sim.files["SFDOORS.DAT"] = bytes;
  const int32_t startTime = 36000;
  zarvo::DropInfo info;
  const zarvo::Status status = zarvo::ReadDropFile(sim, startTime, &info);
  const bool ok = status.ok;
  const std::string& error = status.message;

  const std::vector<std::string> lines = DropFileLines(bytes);
  if (lines.size() < 16) {
    FUZZ_CHECK(!ok);
    FUZZ_CHECK(error.find("SFDOORS.DAT") != std::string::npos);
    return 0;
  }
  const double minutes = zarvo::ParseMinutes(lines[6]);
  FUZZ_CHECK(!std::isnan(minutes));
  if (!ok) {
    // Only a deadline outside 32 bits may refuse a file of 16 lines.
    FUZZ_CHECK(!zarvo::ComputeDeadline(startTime, minutes));
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(info.userName == lines[1]);
  FUZZ_CHECK(info.baudText == lines[4]);
  FUZZ_CHECK(info.portText == lines[5]);
  FUZZ_CHECK(info.graphicsFlag == lines[9]);
  FUZZ_CHECK(std::fabs(static_cast<double>(info.deadline) - (startTime + minutes * 60.0)) <= 0.5);
  return 0;
}
