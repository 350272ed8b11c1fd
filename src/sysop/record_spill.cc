// SPDX-License-Identifier: MIT
#include "sysop/record_spill.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <queue>
#include <tuple>

namespace zarvo::sysop {

namespace {

std::string TempDir() {
  const char* dir = std::getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

std::string Failed(const std::string& what) {
  return "the register's records: a temporary file in " + TempDir() + " cannot be " + what + ": " +
         std::strerror(errno);
}

}  // namespace

RecordSpill::RecordSpill(size_t memoryBytes)
    : most_(std::max<size_t>(1, memoryBytes / sizeof(SpilledRecord))) {}

RecordSpill::~RecordSpill() {
  for (FILE* f : runs_) std::fclose(f);
}

uint32_t RecordSpill::Id(std::string_view name) {
  auto [it, added] = ids_.try_emplace(std::string(name), static_cast<uint32_t>(names_.size()));
  if (added) names_.push_back(it->first);
  return it->second;
}

Status RecordSpill::Add(const SpilledRecord& record) {
  // Held in one block of its full size: no doubling past the bound.
  if (held_.empty()) held_.reserve(most_);
  held_.push_back(record);
  if (held_.size() < most_ || unbounded_) return Status::Ok();
  return Spill();
}

Status RecordSpill::Spill() {
  std::sort(held_.begin(), held_.end(), [this](const SpilledRecord& a, const SpilledRecord& b) {
    if (a.name != b.name) return names_[a.name] < names_[b.name];
    return std::tie(a.stamp, a.file, a.line) < std::tie(b.stamp, b.file, b.line);
  });
  // Without a temporary file the records stay in memory, as they all did
  // before there was a spill: a register is never refused for want of one.
  std::string path = TempDir() + "/zarvo-sysop-records-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) {
    unbounded_ = true;
    return Status::Ok();
  }
  unlink(path.c_str());
  FILE* f = fdopen(fd, "w+b");
  if (!f) {
    close(fd);
    unbounded_ = true;
    return Status::Ok();
  }
  if (std::fwrite(held_.data(), sizeof(SpilledRecord), held_.size(), f) != held_.size() ||
      std::fflush(f) != 0) {
    std::fclose(f);
    unbounded_ = true;
    return Status::Ok();
  }
  runs_.push_back(f);
  held_.clear();
  return Status::Ok();
}

Status RecordSpill::Finish() {
  // Names in byte order, as std::string compares them.
  std::vector<uint32_t> order(names_.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return names_[a] < names_[b]; });
  rank_.assign(names_.size(), 0);
  for (size_t i = 0; i < order.size(); ++i) rank_[order[i]] = static_cast<uint32_t>(i);
  // Where no file takes the last run it stays held: Spill is always ok.
  if (!held_.empty() && !runs_.empty() && !unbounded_) (void)Spill();
  // What is still held (everything, or what no file took) is one more run.
  std::sort(held_.begin(), held_.end(), [this](const SpilledRecord& a, const SpilledRecord& b) {
    return std::tie(rank_[a.name], a.stamp, a.file, a.line) <
           std::tie(rank_[b.name], b.stamp, b.file, b.line);
  });
  held_.shrink_to_fit();
  return Status::Ok();
}

Status RecordSpill::ForEach(const std::function<void(const SpilledRecord&)>& each) {
  if (runs_.empty()) {
    for (const SpilledRecord& r : held_) each(r);
    return Status::Ok();
  }
  // The head of every run, the least first; the records still held are the
  // run after the files.
  const size_t inMemory = runs_.size();
  size_t nextHeld = 0;
  auto read = [&](size_t i, SpilledRecord* r) {
    if (i < inMemory) return std::fread(r, sizeof(SpilledRecord), 1, runs_[i]) == 1;
    if (nextHeld == held_.size()) return false;
    *r = held_[nextHeld++];
    return true;
  };
  std::vector<SpilledRecord> heads(runs_.size() + 1);
  auto later = [this, &heads](size_t a, size_t b) {
    const SpilledRecord &x = heads[a], &y = heads[b];
    return std::tie(rank_[y.name], y.stamp, y.file, y.line) <
           std::tie(rank_[x.name], x.stamp, x.file, x.line);
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> next(later);
  for (size_t i = 0; i <= inMemory; ++i) {
    if (i < inMemory) std::rewind(runs_[i]);
    if (read(i, &heads[i])) next.push(i);
  }
  while (!next.empty()) {
    const size_t i = next.top();
    next.pop();
    each(heads[i]);
    if (read(i, &heads[i])) next.push(i);
  }
  for (FILE* f : runs_)
    if (std::ferror(f)) return Status::Fail(Failed("read back"));
  return Status::Ok();
}

}  // namespace zarvo::sysop
