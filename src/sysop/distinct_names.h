// SPDX-License-Identifier: MIT
// Counts distinct names exactly in bounded memory: a set of the names seen
// lately, written out sorted (by a hash, then by name) to a temporary file each time it reaches its
// size, and the sorted runs merged at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sysop/name_set.h"

namespace zarvo::sysop {

class DistinctNames {
 public:
  /// `memoryBytes`: about the most the set and the merge hold at once.
  explicit DistinctNames(size_t memoryBytes = kMemoryBytes);
  ~DistinctNames();
  DistinctNames(const DistinctNames&) = delete;
  DistinctNames& operator=(const DistinctNames&) = delete;

  void Add(std::string_view name) {
    if (names_.Contains(name)) return;
    names_.Add(name);
    // The set, and what sorting it for the file takes beside it.
    if (names_.bytes() + names_.size() * kSortBytes > memoryBytes_) Spill();
  }
  /// The number of distinct names added; false when a run written out
  /// could not be read back. Once, after the last Add.
  bool Count(uint64_t* count);
  /// How many sorted runs went to the temporary file so far.
  size_t runs() const { return runs_.size(); }

  static constexpr size_t kMemoryBytes = 768 << 10;
  static constexpr size_t kSortBytes = sizeof(uint64_t) + sizeof(std::string_view);

 private:
  struct Run {
    uint64_t offset, bytes;
  };
  class Reader;
  void Spill();
  bool Merge(size_t first, size_t count, bool write, uint64_t* distinct);
  bool Flush();
  size_t Put(uint32_t hash, std::string_view name);

  size_t memoryBytes_;
  NameSet names_;
  std::FILE* file_ = nullptr;  // the sorted runs, one after another
  bool inMemory_ = false;      // no temporary file: every name kept here
  uint64_t end_ = 0;  // bytes written to the file
  std::vector<Run> runs_;
  std::string out_;  // bytes not yet written
};

}  // namespace zarvo::sysop
