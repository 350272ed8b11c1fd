// SPDX-License-Identifier: MIT
#include "answer_file.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace zarvo::bench {

namespace {
constexpr std::time_t kStart = 1767225600;  // 2026-01-01 00:00:00 UTC
}  // namespace

size_t WriteAnswerFile(const std::string& path, size_t bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) {
    std::perror(path.c_str());
    std::exit(1);
  }
  const std::string rule(80, '-');
  const char* speeds[] = {"300", "1200", "2400", "9600"};
  std::string block;
  size_t caller = 0;
  for (size_t written = 0; written < bytes; ++caller) {
    // A caller every 20 seconds from 2026 on, in time order as the door
    // appends them.
    char header[64];
    const std::time_t when = kStart + static_cast<std::time_t>(caller) * 20;
    std::tm t{};
    gmtime_r(&when, &t);
    std::snprintf(header, sizeof header, "CALLER %07zu %02d-%02d-%04d %02d:%02d:%02d\r\n", caller,
                  t.tm_mon + 1, t.tm_mday, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    block = " \r\n" + rule + "\r\n" + header;
    block += caller % 3 ? "1.     y\r\n" : "1.     maybe\r\n    n\r\n";
    block += "end of modem question \r\n";
    block += std::string("2.     ") + speeds[caller % 4] + "\r\n";
    block += "3.     My system is a 286 with a 40 megabyte disk and a 2400 baud modem on COM1 and it \r\n"
             "    runs all night.\r\n    \r\n";
    std::fwrite(block.data(), 1, block.size(), out);
    written += block.size();
  }
  if (std::fclose(out) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
  return caller;
}

}  // namespace zarvo::bench
