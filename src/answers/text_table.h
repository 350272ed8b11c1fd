// SPDX-License-Identifier: MIT
// A small open-addressed table from short texts (answers) to values: one
// probe of a flat array per lookup, the texts kept in one buffer, no node
// per entry. For the few distinct answers a file holds, seen millions of
// times.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "answers/short_text.h"

namespace zarvo::answers {

/// A cheap hash of a short text, a word at a time.
inline uint64_t ShortTextHash(std::string_view text) {
  uint64_t h = text.size() * 0x9E3779B97F4A7C15ull;
  const char* p = text.data();
  size_t n = text.size();
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  }
  uint64_t w = 0;
  for (size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

template <class Value>
class TextTable {
 public:
  /// The value kept for `text`, or null.
  Value* Find(std::string_view text) { return Find(text, ShortTextHash(text)); }
  Value* Find(std::string_view text, uint64_t hash) {
    if (slots_.empty()) return nullptr;
    for (size_t s = hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
      const uint32_t e = slots_[s];
      if (e == 0) return nullptr;
      Entry& entry = entries_[e - 1];
      if (entry.hash == hash && SameShort(Text(entry), text)) return &entry.value;
    }
  }
  /// Adds `text`, which is not in the table yet; returns its value.
  Value& Add(std::string_view text, Value value) {
    const uint64_t hash = ShortTextHash(text);
    if ((entries_.size() + 1) * 2 > slots_.size()) Grow();
    entries_.push_back({texts_.size(), text.size(), hash, std::move(value)});
    texts_.append(text);
    Place(entries_.size() - 1);
    return entries_.back().value;
  }
  size_t size() const { return entries_.size(); }
  /// Calls f(text, value) for every entry, in the order they were added.
  template <class F>
  void ForEach(F f) const {
    for (const Entry& entry : entries_) f(Text(entry), entry.value);
  }

 private:
  struct Entry {
    size_t offset, size;
    uint64_t hash;
    Value value;
  };
  std::string_view Text(const Entry& e) const {
    return std::string_view(texts_.data() + e.offset, e.size);
  }
  void Place(size_t index) {
    size_t s = entries_[index].hash & (slots_.size() - 1);
    while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = static_cast<uint32_t>(index + 1);
  }
  void Grow() {
    slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, 0);
    for (size_t i = 0; i < entries_.size(); ++i) Place(i);
  }
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // an entry's index + 1; 0: empty
  std::string texts_;
};

}  // namespace zarvo::answers
