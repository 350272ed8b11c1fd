// SPDX-License-Identifier: MIT
// Register records in the order of name, time and place, in bounded
// memory: past a few megabytes they are sorted in runs into unlinked
// temporary files and read back merged, as often as asked. Each distinct
// name is held once; a record is its name's number, stamp and place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/status.h"

namespace zarvo::sysop {

struct SpilledRecord {
  uint32_t name = 0;  // RecordSpill::Name(name)
  uint32_t file = 0;
  uint64_t stamp = 0;
  uint64_t line = 0;
};

class RecordSpill {
 public:
  /// `memoryBytes`: how much the records held at once may take.
  explicit RecordSpill(size_t memoryBytes = size_t{4} << 20);
  ~RecordSpill();
  RecordSpill(const RecordSpill&) = delete;
  RecordSpill& operator=(const RecordSpill&) = delete;

  /// The name's number, given it at its first record.
  uint32_t Id(std::string_view name);
  /// The number of a name some record has, if one has.
  const uint32_t* Find(const std::string& name) const {
    const auto it = ids_.find(name);
    return it == ids_.end() ? nullptr : &it->second;
  }
  size_t Names() const { return names_.size(); }
  /// Where no temporary file can be made or written, the records stay in
  /// memory; ok in either case.
  Status Add(const SpilledRecord& record);
  /// After the last Add: the records are ready to be read.
  Status Finish();
  /// Hands out every record in order (name, stamp, file, line); fails when
  /// a temporary file cannot be read back.
  Status ForEach(const std::function<void(const SpilledRecord&)>& each);
  const std::string& Name(uint32_t id) const { return names_[id]; }

 private:
  Status Spill();
  size_t most_;  // records held at once
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> ids_;
  std::vector<uint32_t> rank_;  // by id: the name's place in byte order
  std::vector<SpilledRecord> held_;
  std::vector<FILE*> runs_;
  bool unbounded_ = false;  // no temporary file: every record from now on is held
};

}  // namespace zarvo::sysop
