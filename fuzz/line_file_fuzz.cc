// SPDX-License-Identifier: MIT
// The descriptor-backed line reader against a plain split on LF, over files
// that reach past its blocks (made 1 to 8 KiB here, so that files of a few
// kilobytes cross several block ends and each input stays cheap): every line
// (CR before LF removed, a last line without an end kept), the kept part of
// each line, and the register's record search after some plain reads,
// against a plain scan of the split.
//
// Input: [keep][column][reads and block][tail length][tail bytes], then the file as
// pieces, each a literal (a byte below 128 giving its length, then the
// bytes) or a repeat (a byte from 128, three bytes of count, little-endian,
// a pattern length byte, 1 to 8, then the pattern), so long files are cheap.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "posix/files.h"
#include "register/record_search.h"

namespace {

// Past two block ends of the largest block, past many of the smallest.
constexpr size_t kMaxFile = 24000;

// One in-memory file for every input, rewritten in place: no new file and
// no fresh pages per run.
int Memfd() {
  static const int fd = memfd_create("line_file_fuzz", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  return fd;
}

void Store(const std::string& bytes) {
  FUZZ_CHECK(ftruncate(Memfd(), static_cast<off_t>(bytes.size())) == 0);
  FUZZ_CHECK(pwrite(Memfd(), bytes.data(), bytes.size(), 0) ==
             static_cast<ssize_t>(bytes.size()));
}

/// A reader of the stored file from its start, on a descriptor of its own,
/// reading `block` bytes at a time and searching twice that.
std::unique_ptr<zarvo::LineFile> Reader(size_t block) {
  const int fd = open(("/proc/self/fd/" + std::to_string(Memfd())).c_str(), O_RDONLY | O_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  return std::make_unique<zarvo::FdLineFile>(fd, block, 2 * block);
}

/// SplitLines over views of `bytes`: no copy of a line.
std::vector<std::string_view> LinesOf(const std::string& bytes) {
  std::vector<std::string_view> lines;
  const std::string_view all(bytes);
  size_t start = 0;
  for (;;) {
    const size_t lf = all.find('\n', start);
    if (lf == std::string_view::npos) {
      if (start < all.size()) lines.push_back(all.substr(start));
      return lines;
    }
    std::string_view line = all.substr(start, lf - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = lf + 1;
  }
}

std::string FileBytes(const uint8_t* data, size_t size) {
  std::string file;
  size_t at = 0;
  while (at < size && file.size() < kMaxFile) {
    const uint8_t tag = data[at++];
    if (tag < 128) {
      const size_t n = std::min<size_t>(tag, size - at);
      file.append(reinterpret_cast<const char*>(data + at), n);
      at += n;
      continue;
    }
    if (size - at < 4) break;
    const size_t count = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
    const size_t length = 1 + data[at + 3] % 8;
    at += 4;
    const std::string pattern(reinterpret_cast<const char*>(data + at),
                              std::min(length, size - at));
    at += pattern.size();
    if (pattern.empty()) break;
    const size_t total = std::min(count * pattern.size(), kMaxFile - file.size());
    // The pattern, then what is there doubled: a long run costs a few copies.
    const size_t from = file.size(), end = from + total;
    file.append(pattern, 0, std::min(total, pattern.size()));
    while (file.size() < end) file.append(file, from, std::min(file.size() - from, end - file.size()));
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t keep = data[0] == 255 ? std::string::npos : data[0];
  const size_t column = data[1] % 64;
  const size_t reads = data[2] % 8;
  const size_t block = size_t{1024} << (data[2] >> 3 & 3);
  const size_t tailLength = std::min<size_t>(data[3] % 32, size - 4);
  const std::string tail(reinterpret_cast<const char*>(data + 4), tailLength);
  const std::string bytes = FileBytes(data + 4 + tailLength, size - 4 - tailLength);
  const std::vector<std::string_view> lines = LinesOf(bytes);
  Store(bytes);

  // Every line, whole or kept in part.
  auto file = Reader(block);
  std::string line;
  bool end = false;
  for (const std::string_view expected : lines) {
    bool longer = true;
    FUZZ_CHECK(file->ReadLine(&line, &end, keep, &longer).ok && !end);
    FUZZ_CHECK(line == expected.substr(0, keep));
    FUZZ_CHECK(longer == (expected.size() > keep));
  }
  FUZZ_CHECK(file->ReadLine(&line, &end).ok && end);
  FUZZ_CHECK(file->ReadLine(&line, &end).ok && end);

  // A few plain reads, then every line of `column` bytes and then `tail`.
  file = Reader(block);
  size_t next = 0;
  for (; next < reads && next < lines.size(); ++next) {
    FUZZ_CHECK(file->ReadLine(&line, &end).ok && !end);
    FUZZ_CHECK(line == lines[next]);
  }
  zarvo::RecordSearch search(column, tail);
  for (;;) {
    while (next < lines.size() && !(lines[next].size() == column + tail.size() &&
                                    lines[next].compare(column, tail.size(), tail) == 0))
      ++next;
    int betweens = 0;
    FUZZ_CHECK(search.Next(*file, [&] { ++betweens; }, &line, &end).ok);
    FUZZ_CHECK(betweens > 0);
    if (next == lines.size()) {
      FUZZ_CHECK(end);
      break;
    }
    FUZZ_CHECK(!end);
    FUZZ_CHECK(line == lines[next]);
    ++next;
  }
  return 0;
}
