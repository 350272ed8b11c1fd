// SPDX-License-Identifier: MIT
#include "sysop/record_spill.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <tuple>

namespace zarvo::sysop {

namespace {

bool Before(const SpilledRecord& a, const SpilledRecord& b) {
  return std::tie(a.name, a.stamp, a.file, a.line) < std::tie(b.name, b.stamp, b.file, b.line);
}

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string Failed(const std::string& what) {
  return "the register's records: a temporary file in " + TempDir() + " cannot be " + what + ": " +
         std::strerror(errno);
}

bool Put(FILE* f, const SpilledRecord& r) {
  const uint32_t size = static_cast<uint32_t>(r.name.size());
  return std::fwrite(&size, sizeof size, 1, f) == 1 &&
         (size == 0 || std::fwrite(r.name.data(), size, 1, f) == 1) &&
         std::fwrite(&r.stamp, sizeof r.stamp, 1, f) == 1 &&
         std::fwrite(&r.file, sizeof r.file, 1, f) == 1 &&
         std::fwrite(&r.line, sizeof r.line, 1, f) == 1;
}

/// False at the run's end or when it cannot be read (*bad set).
bool Get(FILE* f, SpilledRecord* r, bool* bad) {
  uint32_t size;
  if (std::fread(&size, sizeof size, 1, f) != 1) {
    *bad = std::ferror(f) != 0;
    return false;
  }
  r->name.resize(size);
  if ((size && std::fread(r->name.data(), size, 1, f) != 1) ||
      std::fread(&r->stamp, sizeof r->stamp, 1, f) != 1 ||
      std::fread(&r->file, sizeof r->file, 1, f) != 1 ||
      std::fread(&r->line, sizeof r->line, 1, f) != 1) {
    *bad = true;
    return false;
  }
  return true;
}

}  // namespace

RecordSpill::~RecordSpill() {
  for (FILE* f : runs_) std::fclose(f);
}

bool RecordSpill::Add(SpilledRecord record, std::string* error) {
  // A name past the string's own room takes a block of its own.
  heldBytes_ += sizeof(SpilledRecord) + (record.name.size() > 15 ? record.name.size() + 1 : 0);
  held_.push_back(std::move(record));
  // The vector may hold twice what its records take.
  return heldBytes_ * 2 < memoryBytes_ || Spill(error);
}

bool RecordSpill::Spill(std::string* error) {
  std::sort(held_.begin(), held_.end(), Before);
  std::string path = TempDir() + "/zarvo-sysop-records-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    *error = Failed("made");
    return false;
  }
  unlink(path.c_str());
  FILE* f = fdopen(fd, "w+b");
  if (!f) {
    *error = Failed("made");
    close(fd);
    return false;
  }
  runs_.push_back(f);
  for (const SpilledRecord& r : held_)
    if (!Put(f, r)) {
      *error = Failed("written");
      return false;
    }
  if (std::fflush(f) != 0) {
    *error = Failed("written");
    return false;
  }
  held_.clear();
  held_.shrink_to_fit();
  heldBytes_ = 0;
  return true;
}

bool RecordSpill::Finish(std::string* error) {
  if (runs_.empty()) {
    std::sort(held_.begin(), held_.end(), Before);
    return true;
  }
  return held_.empty() || Spill(error);
}

bool RecordSpill::ForEach(const std::function<void(const SpilledRecord&)>& each,
                          std::string* error) {
  if (runs_.empty()) {
    for (const SpilledRecord& r : held_) each(r);
    return true;
  }
  // The head of every run, the least first.
  std::vector<SpilledRecord> heads(runs_.size());
  auto later = [&heads](size_t a, size_t b) { return Before(heads[b], heads[a]); };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> next(later);
  bool bad = false;
  for (size_t i = 0; i < runs_.size(); ++i) {
    std::rewind(runs_[i]);
    if (Get(runs_[i], &heads[i], &bad)) next.push(i);
  }
  while (!bad && !next.empty()) {
    const size_t i = next.top();
    next.pop();
    each(heads[i]);
    if (Get(runs_[i], &heads[i], &bad)) next.push(i);
  }
  if (bad) *error = Failed("read back");
  return !bad;
}

}  // namespace zarvo::sysop
