// SPDX-License-Identifier: MIT
#include "answers/continued_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <cerrno>

#include "answers/dates.h"
#include "answers/script_model.h"
#include "format/answer_layout.h"
#include "posix/clock.h"

namespace zarvo::answers {

namespace {

std::optional<int64_t> StampSeconds(const std::string& date, const std::string& time) {
  if (!IsDoorDate(date) || !IsClockTime(time)) return std::nullopt;
  auto n = [](const std::string& s, size_t at, size_t len) { return std::stoll(s.substr(at, len)); };
  const int64_t day = CivilDay(static_cast<int>(n(date, 6, 4)), static_cast<int>(n(date, 0, 2)),
                               static_cast<int>(n(date, 3, 2)));
  return day * 86400 + n(time, 0, 2) * 3600 + n(time, 3, 2) * 60 + n(time, 6, 2);
}

}  // namespace

std::optional<int64_t> SecondsBetween(const std::string& date1, const std::string& time1,
                                      const std::string& date2, const std::string& time2) {
  const auto a = StampSeconds(date1, time1), b = StampSeconds(date2, time2);
  if (!a || !b) return std::nullopt;
  return *b - *a;
}

void ContinuedRun::Start(const AnswerBlock& block) {
  texts_.clear();
    // The first part's header, origin and the like; the lines are copied.
  joined_ = block;
  joined_.lines.clear();
  joined_.findings.clear();
  Append(block);
}

void ContinuedRun::Append(const AnswerBlock& block) {
  for (const AnswerLine& line : block.lines) {
    texts_.emplace_back(line.text);
    joined_.lines.push_back({line.number, texts_.back()});
  }
  joined_.orphanPrefix = block.orphanPrefix;
  joined_.findings.insert(joined_.findings.end(), block.findings.begin(), block.findings.end());
  joined_.stoppedBySysop = block.stoppedBySysop;
  joined_.parts.push_back({block.date, block.time, block.headerLine});
}

bool ContinuedRun::Continues(const AnswerBlock& block) const {
  return !joined_.parts.empty() && block.hasHeader && !block.continuedDate.empty() &&
         block.userName == joined_.userName && block.file == joined_.file &&
         block.continuedDate == joined_.parts.back().date && block.continuedTime == joined_.parts.back().time;
}

bool ContinuedRun::Add(const AnswerBlock& block, BlockPairer& pairer) {
  if (joined_.gapLines > 0 || block.gapLines > 0) return false;
  // The entry the last part ended inside was asked again from its start.
  const PairedBlock paired = pairer.Pair(joined_);
  if (!paired.entries.empty() && !paired.entries.back().accepted) {
    const uint64_t from = paired.entries.back().lineNumber;
    size_t keep = joined_.lines.size();
    if (from > 0)
      for (size_t i = 0; i < joined_.lines.size(); ++i)
        if (joined_.lines[i].number >= from) {
          keep = i;
          break;
        }
    joined_.lines.resize(keep);
  }
  joined_.orphanPrefix.clear();
  Append(block);
  return true;
}

namespace {
/// buffer.find(mark, from) for a mark of an LF and then a byte seldom met:
/// that byte is looked for, not each of the file's LFs.
size_t FindMark(std::string_view buffer, std::string_view mark, size_t from) {
  for (size_t at = from + 1; at < buffer.size();) {
    const void* hit = std::memchr(buffer.data() + at, mark[1], buffer.size() - at);
    if (!hit) return std::string::npos;
    const size_t second = static_cast<size_t>(static_cast<const char*>(hit) - buffer.data());
    if (buffer.compare(second - 1, mark.size(), mark) == 0) return second - 1;
    at = second + 1;
  }
  return std::string::npos;
}

/// The stamps of the marks that begin in [begin, end) of the file, read
/// from `begin` (to its end for the last range) into one buffer; false with
/// errno set when it cannot be read.
bool StampsIn(int fd, uint64_t begin, uint64_t end, std::set<std::string>* stamps) {
  const std::string mark = "\n" + std::string(kContinuedFrom);
  const size_t want = 19 + 1;  // the stamp and ")"
  constexpr size_t kRead = 1 << 20;
  std::vector<char> buffer(kRead + mark.size() + want);
  size_t kept = 0;
  uint64_t start = begin;  // the file offset of buffer[0]
  while (start < end) {
    ssize_t n;
    do n = pread(fd, buffer.data() + kept, kRead, static_cast<off_t>(start + kept));
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    if (n == 0) break;
    const std::string_view bytes(buffer.data(), kept + static_cast<size_t>(n));
    size_t at = 0;
    while ((at = FindMark(bytes, mark, at)) != std::string::npos) {
      if (start + at >= end) return true;  // the next range's
      const size_t stamp = at + mark.size();
      if (stamp + want > bytes.size()) break;
      stamps->emplace(bytes.substr(stamp, 19));
      at = stamp;
    }
    // What may hold the start of a mark cut by the read's end stays.
    size_t keep = std::min(bytes.size(), mark.size() + want);
    if (at != std::string::npos) keep = std::max(keep, bytes.size() - at);
    std::memmove(buffer.data(), buffer.data() + bytes.size() - keep, keep);
    start += bytes.size() - keep;
    kept = keep;
  }
  return true;
}
}  // namespace

Status ContinuedStamps(const std::string& path, std::set<std::string>* stamps, unsigned threads,
                       uint64_t rangeBytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Status::Fail(path + ": " + std::strerror(errno));
  // A pipe's bytes are read once, by the reader: nothing is looked for.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Status::Ok();
  }
  // A large file in ranges on threads of their own, each mark found by the
  // range it begins in; the last range reads on to the file's end.
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const size_t ranges = static_cast<size_t>(
      std::clamp<uint64_t>(size / std::max<uint64_t>(rangeBytes, 1), 1, std::max(threads, 1u)));
  std::vector<std::set<std::string>> found(ranges);
  std::vector<int> failed(ranges, 0);
  std::vector<char> again(ranges, 0);
  auto scan = [&](size_t r) {
    const uint64_t begin = size / ranges * r;
    const uint64_t end = r + 1 == ranges ? UINT64_MAX : size / ranges * (r + 1);
    if (!StampsIn(fd, begin, end, &found[r])) failed[r] = errno ? errno : EIO;
  };
  std::vector<std::thread> workers;
  for (size_t r = 1; r < ranges; ++r) {
    try {
      workers.emplace_back([&, r] {
        try {
          scan(r);
        } catch (const std::bad_alloc&) {
          again[r] = 1;  // short of memory beside the other threads
        }
      });
    } catch (const std::system_error&) {
      again[r] = 1;  // no thread to be had
    }
  }
  scan(0);
  for (std::thread& w : workers) w.join();
  for (size_t r = 1; r < ranges; ++r)
    if (again[r]) {
      found[r].clear();
      failed[r] = 0;
      scan(r);  // on this one, the others' memory given back
    }
  close(fd);
  for (size_t r = 0; r < ranges; ++r) {
    if (failed[r]) return Status::Fail(path + ": " + std::strerror(failed[r]));
    stamps->merge(found[r]);
  }
  return Status::Ok();
}

Status UnfinishedRuns(const Script& script, const std::string& answers,
                      std::vector<UnfinishedRun>* runs) {
  AnswerReader reader(answers);
  std::string why;
  if (!reader.Open(&why)) return Status::Fail(why);
  BlockPairer pairer(script, BlockPairer::kAnswersOnly);
  std::map<std::string, ContinuedRun> latest;
  AnswerBlock block;
  for (;;) {
    const AnswerReader::Result r = reader.Next(&block, &why);
    if (r == AnswerReader::kError) return Status::Fail(why);
    if (r == AnswerReader::kEnd) break;
    if (!block.hasHeader) continue;
    ContinuedRun& run = latest[block.userName];
    if (!(run.Continues(block) && run.Add(block, pairer))) run.Start(block);
  }
  for (const auto& [name, run] : latest) {
    const AnswerBlock& joined = run.joined();
    if (joined.stoppedBySysop || !joined.continuedDate.empty()) continue;
    const PairedBlock paired = pairer.Pair(joined);
    if (paired.complete) continue;
    const RunPart& last = run.parts().back();
    runs->push_back({name, last.date, last.time, last.headerLine, paired.fits});
  }
  std::sort(runs->begin(), runs->end(),
            [](const UnfinishedRun& a, const UnfinishedRun& b) { return a.headerLine < b.headerLine; });
  return Status::Ok();
}

Status FindResumePoint(const ResumeQuery& query, std::optional<ResumePoint>* point) {
  point->reset();
  // A board's first caller finds no answer file: nothing to offer.
  struct stat st;
  if (stat(query.answers.c_str(), &st) != 0 && errno == ENOENT) return Status::Ok();
  Script script;
  if (Status s = ReadScript(query.script, &script); !s.ok) return s;
  AnswerReader reader(query.answers);
  std::string why;
  if (!reader.Open(&why)) return Status::Fail(why);
  BlockPairer pairer(script, BlockPairer::kAnswersOnly);
  ContinuedRun run;
  AnswerBlock block;
  for (;;) {
    const AnswerReader::Result r = reader.Next(&block, &why);
    if (r == AnswerReader::kError) return Status::Fail(why);
    if (r == AnswerReader::kEnd) break;
    if (!block.hasHeader || block.userName != query.userName) continue;
    if (!(run.Continues(block) && run.Add(block, pairer))) run.Start(block);
  }
  if (run.empty()) return Status::Ok();
  const AnswerBlock& joined = run.joined();
  if (joined.stoppedBySysop || !joined.continuedDate.empty()) return Status::Ok();
  const PairedBlock paired = pairer.Pair(joined);
  if (!paired.fits || paired.complete) return Status::Ok();
  const RunPart& last = run.parts().back();
  const auto age = SecondsBetween(last.date, last.time, query.date, query.time);
  if (!age || *age < 0 || *age >= int64_t{query.days} * 86400) return Status::Ok();
  const PairedEntry* done = nullptr;
  uint64_t questions = 0;
  for (const PairedEntry& entry : paired.entries) {
    if (!entry.accepted) break;
    done = &entry;
    if (entry.item->number > 0) questions = static_cast<uint64_t>(entry.item->number);
  }
  if (!done) return Status::Ok();
  *point = ResumePoint{last.date, last.time, done->item->lineNumber, questions};
  return Status::Ok();
}

}  // namespace zarvo::answers
