// SPDX-License-Identifier: MIT
// `zarvo-sysop register` over a register of any bytes, read once or twice
// (the first byte says): it refuses a file only when its first line holds
// a NUL byte and no record, and otherwise counts what a plain reading
// counts: every line of 18 bytes or more is a completed run of its name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "sysop/register_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const std::string path = [] {
    const std::string dir = "/dev/shm/zarvo-register-fuzz-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    return dir + "/zarvo.dat";
  }();
  const std::string reg(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << reg;
  const size_t reads = 1 + (data[0] & 1);

  zarvo::sysop::RegisterOptions o;
  o.files.assign(reads, path);
  std::ostringstream out, err;
  const int status = zarvo::sysop::RunRegister(o, out, err);

  const std::vector<std::string> lines = SplitLines(reg);
  if (status == 2) {
    FUZZ_CHECK(!lines.empty() && lines[0].find('\0') != std::string::npos);
    FUZZ_CHECK(out.str().empty());
    return 0;
  }
  FUZZ_CHECK(status == 0 || status == 1);
  std::set<std::string> names;
  uint64_t runs = 0;
  for (const std::string& line : lines)
    if (line.size() >= 18) {
      names.insert(line.substr(18));
      runs += reads;
    }
  const std::string summary =
      std::to_string(names.size()) + (names.size() == 1 ? " caller, " : " callers, ") +
      std::to_string(runs) + (runs == 1 ? " completed run\n" : " completed runs\n");
  const std::string text = out.str();
  const size_t at = text.find(summary);
  FUZZ_CHECK(at != std::string::npos && (at == 0 || text[at - 1] == '\n'));
  // Every caller has a row above it, after the heading.
  size_t rows = 0;
  for (size_t i = 0; i < at; ++i) rows += text[i] == '\n';
  FUZZ_CHECK(rows == (names.empty() ? 0 : names.size() + 1));
  return 0;
}
