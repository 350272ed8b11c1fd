// SPDX-License-Identifier: MIT
#include "sysop/answer_pieces.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "format/answer_layout.h"
#include "posix/files.h"
#include "answers/answer_reader.h"
#include "answers/dates.h"

namespace zarvo::sysop {

using answers::CallerHeaderShape;
using answers::CompletedPrefix;
using answers::HeaderShape;
using answers::ParseHeaderLine;
using answers::SortableDate;
using answers::StampNumber;

uint64_t CountLineEnds(const char* data, size_t size) {
  uint64_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    count += static_cast<uint64_t>(__builtin_popcount(
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))));
  }
#endif
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

namespace {

/// A file opened for reading at any offset.
class File {
 public:
  explicit File(const std::string& path) {
    fd_ = open(ResolveFileName(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) Close();
    if (fd_ >= 0) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool ok() const { return fd_ >= 0; }
  uint64_t size() const { return size_; }
  /// Up to `n` bytes from `offset` appended to *out; false on a failed read.
  bool Read(uint64_t offset, size_t n, std::string* out) const {
    const size_t had = out->size();
    out->resize(had + n);
    size_t got = 0;
    while (got < n) {
      const ssize_t r = pread(fd_, out->data() + had + got, n - got, static_cast<off_t>(offset + got));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return false;
      if (r == 0) break;
      got += static_cast<size_t>(r);
    }
    out->resize(had + got);
    return true;
  }

 private:
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  uint64_t size_ = 0;
};

/// A header the planner found: where its first line begins, and its key.
struct Found {
  uint64_t offset = 0;
  std::string key;
};

/// Finds headers in a file by looking at a few kilobytes where it is asked.
class Prober {
 public:
  Prober(const File& file, const HeaderShape& lines) : file_(file), lines_(lines) {}

  /// The first header whose first line begins at or after `from`; nothing
  /// when none is found within a bounded read.
  std::optional<Found> From(uint64_t from) {
    const uint64_t size = file_.size();
    if (from >= size) return std::nullopt;
    // The line before `from` ends at from - 1 when `from` begins a line.
    base_ = from == 0 ? 0 : from - 1;
    text_.clear();
    uint64_t pos = from;  // a line's start, as a file offset
    if (from > 0) {
      const std::optional<uint64_t> end = LineEnd(base_);
      if (!end) return std::nullopt;
      pos = *end + 1;
    }
    for (;;) {
      const std::optional<uint64_t> end1 = LineEnd(pos);
      if (!end1) return std::nullopt;
      // A header's first line may complete a number a run ended at.
      const std::string_view first = Line(pos, *end1);
      if (first == lines_.first || !CompletedPrefix(first).empty()) {
        const std::optional<uint64_t> end2 = LineEnd(*end1 + 1);
        if (!end2) return std::nullopt;
        if (Line(*end1 + 1, *end2) == lines_.rule) {
          const std::optional<uint64_t> end3 = LineEnd(*end2 + 1);
          std::string name, date, time;
          if (end3 && ParseHeaderLine(Line(*end2 + 1, *end3), &name, &date, &time))
            return Found{pos, SortableDate(date).value_or("") + " " + time};
        }
      }
      pos = *end1 + 1;
    }
  }

 private:
  static constexpr size_t kRead = 4096;
  static constexpr size_t kMostRead = 4 << 20;  // past this a probe gives up

  /// The offset of the LF that ends the line from `pos`; nothing at the
  /// end of the file or past the bounded read.
  std::optional<uint64_t> LineEnd(uint64_t pos) {
    for (;;) {
      const size_t at = static_cast<size_t>(pos - base_);
      if (at < text_.size()) {
        const void* lf = std::memchr(text_.data() + at, '\n', text_.size() - at);
        if (lf) return base_ + static_cast<uint64_t>(static_cast<const char*>(lf) - text_.data());
      }
      const uint64_t next = base_ + text_.size();
      if (next >= file_.size() || text_.size() >= kMostRead) return std::nullopt;
      if (!file_.Read(next, std::max(kRead, text_.size()), &text_) || base_ + text_.size() == next)
        return std::nullopt;
    }
  }
  /// The line from `pos` to its LF at `lf`, without the line end.
  std::string_view Line(uint64_t pos, uint64_t lf) const {
    std::string_view line(text_.data() + (pos - base_), static_cast<size_t>(lf - pos));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  const File& file_;
  const HeaderShape& lines_;
  uint64_t base_ = 0;
  std::string text_;
};

/// The first header whose key is at least `key`, in a file whose headers
/// are in time order, and the block before it; `previous` is the cut at a
/// smaller key, where the search begins.
FileCut CutAt(const File& file, Prober& probe, const std::string& key, const FileCut* previous) {
  if (previous && previous->atEnd) return *previous;
  const uint64_t start = previous ? previous->offset : 0;
  uint64_t lo = start;
  auto atLeast = [&](uint64_t at) {
    const std::optional<Found> found = probe.From(at);
    return !found || found->key >= key;
  };
  // The smallest offset whose first header is at or past the key.
  uint64_t hi = file.size();
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (atLeast(mid)) hi = mid;
    else lo = mid + 1;
  }
  // Every offset searched before lo had a header below the key.
  if (previous && lo == start) return *previous;
  FileCut cut;
  const std::optional<Found> first = probe.From(lo);
  if (!first) return cut;
  cut.atEnd = false;
  cut.offset = first->offset;
  if (lo > 0) {
    // The header before it begins at lo - 1: its own probe found it there.
    cut.hasLead = true;
    cut.leadOffset = lo - 1;
  } else if (first->offset > 0) {
    // Lines before the file's first header: a block of their own.
    cut.hasLead = true;
    cut.leadOffset = 0;
  }
  return cut;
}

/// Gives each offset of `cuts` its line number, counting the LFs before it
/// on `threads` threads.
bool NumberLines(const File& file, std::vector<FileCut*>& cuts, unsigned threads) {
  std::vector<uint64_t> offsets;
  for (const FileCut* c : cuts) {
    if (c->atEnd) continue;
    offsets.push_back(c->offset);
    if (c->hasLead) offsets.push_back(c->leadOffset);
  }
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
  // counts[i]: the LFs between offsets[i - 1] (or 0) and offsets[i].
  std::vector<uint64_t> counts(offsets.size(), 0);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    std::string buffer;
    for (size_t i; (i = next.fetch_add(1)) < offsets.size();) {
      const uint64_t begin = i == 0 ? 0 : offsets[i - 1], end = offsets[i];
      uint64_t n = 0;
      for (uint64_t at = begin; at < end;) {
        buffer.clear();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(end - at, 1 << 20));
        if (!file.Read(at, want, &buffer) || buffer.empty()) {
          failed = true;
          return;
        }
        n += CountLineEnds(buffer.data(), buffer.size());
        at += buffer.size();
      }
      counts[i] = n;
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // as many as the system gives
    }
  }
  work();
  for (std::thread& w : workers) w.join();
  if (failed) return false;
  uint64_t lines = 0;
  std::vector<uint64_t> before(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) before[i] = lines += counts[i];
  auto lineAt = [&](uint64_t offset) {
    const size_t i = static_cast<size_t>(std::lower_bound(offsets.begin(), offsets.end(), offset) -
                                         offsets.begin());
    return before[i] + 1;
  };
  for (FileCut* c : cuts) {
    if (c->atEnd) continue;
    c->line = lineAt(c->offset);
    if (c->hasLead) c->leadLine = lineAt(c->leadOffset);
  }
  return true;
}

// A block before a cut longer than this is read twice: no cut after it.
constexpr uint64_t kLongestLead = 1 << 20;
// A piece larger than this many times the size asked for holds too much.
constexpr uint64_t kLargestPiece = 8;

}  // namespace

bool PlanPieces(const std::vector<std::string>& files, uint64_t pieceBytes, uint64_t smallest,
                unsigned threads, PiecePlan* plan) {
  const HeaderShape& lines = CallerHeaderShape();
  if (!lines.plain || files.empty()) return false;
  std::vector<std::unique_ptr<File>> opened;
  uint64_t total = 0;
  for (const std::string& path : files) {
    opened.push_back(std::make_unique<File>(path));
    if (!opened.back()->ok()) return false;
    total += opened.back()->size();
  }
  if (total < smallest || total < 2 * pieceBytes) return false;
  const uint64_t pieces = total / pieceBytes;
  // Keys to cut at: the headers found at even steps through each file, as
  // many of them as its share of the bytes.
  std::vector<std::string> keys;
  for (const auto& file : opened) {
    Prober probe(*file, lines);
    const size_t steps = static_cast<size_t>(pieces * file->size() / std::max<uint64_t>(total, 1));
    for (size_t s = 1; s < steps; ++s)
      if (auto found = probe.From(file->size() / steps * s)) keys.push_back(found->key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  if (keys.empty()) return false;
  plan->keys = keys;
  plan->cuts.assign(keys.size(), std::vector<FileCut>(files.size()));
  for (size_t f = 0; f < files.size(); ++f) {
    Prober probe(*opened[f], lines);
    for (size_t k = 0; k < keys.size(); ++k)
      plan->cuts[k][f] = CutAt(*opened[f], probe, keys[k], k ? &plan->cuts[k - 1][f] : nullptr);
  }
  // A piece after a long block reads it again for how it ended: no cut
  // after one.
  for (size_t k = plan->keys.size(); k-- > 0;) {
    bool long_ = false;
    for (const FileCut& cut : plan->cuts[k])
      long_ = long_ || (!cut.atEnd && cut.hasLead && cut.offset - cut.leadOffset > kLongestLead);
    if (!long_) continue;
    plan->keys.erase(plan->keys.begin() + static_cast<long>(k));
    plan->cuts.erase(plan->cuts.begin() + static_cast<long>(k));
  }
  if (plan->keys.empty()) return false;
  // A piece's output waits in memory until those before it are written:
  // keys too few to cut the files small (many runs of one second) leave
  // them whole.
  for (size_t k = 0; k <= plan->keys.size(); ++k) {
    uint64_t bytes = 0;
    for (size_t f = 0; f < files.size(); ++f) {
      const uint64_t size = opened[f]->size();
      auto at = [&](size_t key) {
        const FileCut& cut = plan->cuts[key][f];
        return cut.atEnd ? size : cut.offset;
      };
      bytes += (k < plan->keys.size() ? at(k) : size) - (k > 0 ? at(k - 1) : 0);
    }
    if (bytes > kLargestPiece * pieceBytes) return false;
  }
  for (size_t f = 0; f < files.size(); ++f) {
    std::vector<FileCut*> cuts;
    for (auto& at : plan->cuts) cuts.push_back(&at[f]);
    if (!NumberLines(*opened[f], cuts, threads)) return false;
  }
  plan->stamps.clear();
  for (const std::string& key : plan->keys)
    plan->stamps.push_back(StampNumber(key.substr(5, 2) + "-" + key.substr(8, 2) + "-" + key.substr(0, 4),
                                       key.substr(11)));
  return !plan->keys.empty();
}

}  // namespace zarvo::sysop
