// SPDX-License-Identifier: MIT
// Register records in the order of name, time and place, in bounded
// memory: past a few megabytes they are sorted in runs into unlinked
// temporary files and read back merged, as often as asked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace zarvo::sysop {

struct SpilledRecord {
  std::string name;
  uint64_t stamp = 0;
  uint32_t file = 0;
  uint64_t line = 0;
};

class RecordSpill {
 public:
  /// `memoryBytes`: how much the records held at once may take.
  explicit RecordSpill(size_t memoryBytes = size_t{4} << 20) : memoryBytes_(memoryBytes) {}
  ~RecordSpill();
  RecordSpill(const RecordSpill&) = delete;
  RecordSpill& operator=(const RecordSpill&) = delete;

  /// False with *error set when a temporary file cannot be written.
  bool Add(SpilledRecord record, std::string* error);
  /// After the last Add: the records are ready to be read.
  bool Finish(std::string* error);
  /// Hands out every record in order (name, stamp, file, line); false with
  /// *error set when a temporary file cannot be read back.
  bool ForEach(const std::function<void(const SpilledRecord&)>& each, std::string* error);

 private:
  bool Spill(std::string* error);
  size_t memoryBytes_;
  size_t heldBytes_ = 0;
  std::vector<SpilledRecord> held_;
  std::vector<FILE*> runs_;
};

}  // namespace zarvo::sysop
