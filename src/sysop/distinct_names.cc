// SPDX-License-Identifier: MIT
#include "sysop/distinct_names.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>

namespace zarvo::sysop {

namespace {

constexpr size_t kFanIn = 64;          // runs merged at once
constexpr size_t kWriteBytes = 64 << 10;

uint32_t Hash32(std::string_view name) { return static_cast<uint32_t>(answers::ShortTextHash(name) >> 32); }

/// Sorts by the upper 32 bits, a byte at a time, the order of equal ones kept.
void RadixSortByHigh32(std::vector<uint64_t>* keys) {
  std::vector<uint64_t> other(keys->size());
  for (int shift = 32; shift < 64; shift += 8) {
    size_t counts[257] = {};
    for (const uint64_t k : *keys) ++counts[((k >> shift) & 0xff) + 1];
    for (size_t i = 1; i < 257; ++i) counts[i] += counts[i - 1];
    for (const uint64_t k : *keys) other[counts[(k >> shift) & 0xff]++] = k;
    keys->swap(other);
  }
}

}  // namespace

/// Appends a name as a run holds it: its hash, its length, its bytes.
size_t DistinctNames::Put(uint32_t hash, std::string_view name) {
  const uint32_t length = static_cast<uint32_t>(name.size());
  out_.append(reinterpret_cast<const char*>(&hash), sizeof hash);
  out_.append(reinterpret_cast<const char*>(&length), sizeof length);
  out_.append(name);
  return sizeof hash + sizeof length + name.size();
}

/// One run's names in order, read a buffer at a time.
class DistinctNames::Reader {
 public:
  Reader(int fd, Run run, size_t bufferBytes) : fd_(fd), at_(run.offset), end_(run.offset + run.bytes) {
    buffer_.resize(bufferBytes);
  }
  /// The next name into `hash` and `name` (valid until the next call);
  /// false at the run's end or on an error.
  bool Next() {
    uint32_t length;
    if (!Have(8)) return false;
    std::memcpy(&hash, buffer_.data() + head_, sizeof hash);
    std::memcpy(&length, buffer_.data() + head_ + 4, sizeof length);
    if (!Have(8 + size_t{length})) {
      failed = true;  // a run ends inside a name
      return false;
    }
    name = std::string_view(buffer_.data() + head_ + 8, length);
    head_ += 8 + size_t{length};
    return true;
  }
  bool failed = false;
  uint32_t hash = 0;
  std::string_view name;

 private:
  // At least n bytes from head_ in the buffer; false at the run's end.
  bool Have(size_t n) {
    if (tail_ - head_ >= n) return true;
    std::memmove(buffer_.data(), buffer_.data() + head_, tail_ - head_);
    tail_ -= head_;
    head_ = 0;
    if (buffer_.size() < n) buffer_.resize(n);  // a name longer than the buffer
    while (tail_ < n) {
      if (at_ >= end_) return false;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size() - tail_, end_ - at_));
      ssize_t got;
      do got = pread(fd_, buffer_.data() + tail_, want, static_cast<off_t>(at_));
      while (got < 0 && errno == EINTR);
      if (got <= 0) {
        failed = true;
        return false;
      }
      at_ += static_cast<uint64_t>(got);
      tail_ += static_cast<size_t>(got);
    }
    return true;
  }
  int fd_;
  uint64_t at_, end_;
  std::vector<char> buffer_;
  size_t head_ = 0, tail_ = 0;
};

DistinctNames::DistinctNames(size_t memoryBytes) : memoryBytes_(memoryBytes) {}

DistinctNames::~DistinctNames() {
  if (file_) std::fclose(file_);
}

bool DistinctNames::Flush() {
  const char* p = out_.data();
  size_t n = out_.size();
  while (n > 0) {
    const ssize_t w = write(fileno(file_), p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  end_ += out_.size();
  out_.clear();
  return true;
}

void DistinctNames::Spill() {
  if (inMemory_ || names_.size() == 0) return;
  if (!file_ && !(file_ = std::tmpfile())) {
    // Nowhere to write: still exact, in memory.
    inMemory_ = true;
    return;
  }
  // In the order of a 32-bit hash, then of the name: integers to sort,
  // names compared only where two hashes are equal.
  std::vector<uint64_t> keys;
  std::vector<std::string_view> names;
  keys.reserve(names_.size());
  names.reserve(names_.size());
  names_.ForEach([&](std::string_view name) {
    keys.push_back(uint64_t{Hash32(name)} << 32 | names.size());
    names.push_back(name);
  });
  RadixSortByHigh32(&keys);
  for (size_t i = 0; i < keys.size();) {
    size_t j = i + 1;
    while (j < keys.size() && keys[j] >> 32 == keys[i] >> 32) ++j;
    if (j - i > 1)
      std::sort(keys.begin() + static_cast<ptrdiff_t>(i), keys.begin() + static_cast<ptrdiff_t>(j),
                [&](uint64_t x, uint64_t y) { return names[x & 0xffffffff] < names[y & 0xffffffff]; });
    i = j;
  }
  const Run run{end_ + out_.size(), 0};
  uint64_t bytes = 0;
  bool written = true;
  for (const uint64_t key : keys) {
    bytes += Put(static_cast<uint32_t>(key >> 32), names[key & 0xffffffff]);
    if (out_.size() >= kWriteBytes && !(written = Flush())) break;
  }
  if (!written || !Flush()) {
    // Kept in memory after all, every name still in the set.
    out_.clear();
    inMemory_ = true;
    return;
  }
  runs_.push_back({run.offset, bytes});
  names_.Clear();
}

bool DistinctNames::Merge(size_t first, size_t count, bool write, uint64_t* distinct) {
  const size_t buffer = std::max<size_t>(4096, memoryBytes_ / (count + 1));
  std::vector<Reader> readers;
  readers.reserve(count);
  for (size_t i = 0; i < count; ++i) readers.emplace_back(fileno(file_), runs_[first + i], buffer);
  auto later = [&](size_t a, size_t b) {
    const Reader &x = readers[a], &y = readers[b];
    return x.hash != y.hash ? x.hash > y.hash : x.name > y.name;
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
  for (size_t i = 0; i < count; ++i) {
    if (readers[i].Next()) heap.push(i);
    else if (readers[i].failed) return false;
  }
  const Run run{end_, 0};
  uint64_t bytes = 0;
  std::string last;
  uint32_t lastHash = 0;
  bool any = false;
  *distinct = 0;
  while (!heap.empty()) {
    const size_t i = heap.top();
    heap.pop();
    Reader& r = readers[i];
    if (!any || r.hash != lastHash || r.name != last) {
      any = true;
      lastHash = r.hash;
      last = r.name;
      ++*distinct;
      if (write) {
        bytes += Put(lastHash, last);
        if (out_.size() >= kWriteBytes && !Flush()) return false;
      }
    }
    if (r.Next()) heap.push(i);
    else if (r.failed) return false;
  }
  if (write) {
    if (!Flush()) return false;
    runs_.push_back({run.offset, bytes});
  }
  return true;
}

bool DistinctNames::Count(uint64_t* count) {
  if (!runs_.empty() && !inMemory_) Spill();
  if (runs_.empty()) {
    *count = names_.size();
    return true;
  }
  if (inMemory_) {
    // Writing out failed after some runs: the set takes their names back.
    for (const Run& run : runs_) {
      Reader reader(fileno(file_), run, kWriteBytes);
      while (reader.Next())
        if (!names_.Contains(reader.name)) names_.Add(reader.name);
      if (reader.failed) return false;
    }
    *count = names_.size();
    return true;
  }
  names_.Release();
  // Too many runs for one merge: the oldest merged into one, until few enough.
  size_t first = 0;
  uint64_t merged;
  while (runs_.size() - first > kFanIn) {
    if (!Merge(first, kFanIn, true, &merged)) return false;
    first += kFanIn;
  }
  return Merge(first, runs_.size() - first, false, count);
}

}  // namespace zarvo::sysop
