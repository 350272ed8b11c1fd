// SPDX-License-Identifier: MIT
// A set of texts for counting distinct callers: open-addressed over one
// flat array of 8-byte slots (a text's place and a tag of its hash), the
// texts in one buffer, so a lookup in a set of a million names costs one or
// two cache misses and no node is allocated per name.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "answers/text_table.h"

namespace zarvo::sysop {

class NameSet {
 public:
  /// True when `text` was added before.
  bool Contains(std::string_view text) const {
    if (slots_.empty()) return false;
    const uint64_t hash = answers::ShortTextHash(text);
    const uint64_t tag = Tag(hash);
    for (size_t s = hash & (slots_.size() - 1);; s = (s + 1) & (slots_.size() - 1)) {
      const uint64_t slot = slots_[s];
      if (slot == 0) return false;
      if ((slot & kTagMask) == tag && Text(slot) == text) return true;
    }
  }
  /// Adds `text`, which is not in the set yet.
  void Add(std::string_view text) {
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    const uint32_t length = static_cast<uint32_t>(text.size());
    const uint64_t offset = texts_.size();
    texts_.append(reinterpret_cast<const char*>(&length), sizeof length);
    texts_.append(text);
    Place(answers::ShortTextHash(text), offset);
    ++size_;
  }
  size_t size() const { return size_; }
  /// What the set's table and texts take.
  size_t bytes() const { return slots_.size() * sizeof(uint64_t) + texts_.size(); }
  /// Empties the set, keeping its table for the texts to come.
  void Clear() {
    std::fill(slots_.begin(), slots_.end(), 0);
    texts_.clear();
    size_ = 0;
  }
  /// Empties the set and gives its memory back.
  void Release() {
    std::vector<uint64_t>().swap(slots_);
    std::string().swap(texts_);
    size_ = 0;
  }
  /// Calls f(text) for every text, in the order they were added.
  template <class F>
  void ForEach(F f) const {
    for (size_t offset = 0; offset < texts_.size();) {
      uint32_t length;
      std::memcpy(&length, texts_.data() + offset, sizeof length);
      f(std::string_view(texts_.data() + offset + sizeof length, length));
      offset += sizeof length + length;
    }
  }

 private:
  // A slot: (offset + 1) above the tag's 24 bits; 0 is an empty slot.
  static constexpr int kTagBits = 24;
  static constexpr uint64_t kTagMask = (uint64_t{1} << kTagBits) - 1;
  static uint64_t Tag(uint64_t hash) { return hash >> (64 - kTagBits); }
  std::string_view Text(uint64_t slot) const {
    const size_t offset = static_cast<size_t>((slot >> kTagBits) - 1);
    uint32_t length;
    std::memcpy(&length, texts_.data() + offset, sizeof length);
    return std::string_view(texts_.data() + offset + sizeof length, length);
  }
  void Place(uint64_t hash, uint64_t offset) {
    size_t s = hash & (slots_.size() - 1);
    while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = (offset + 1) << kTagBits | Tag(hash);
  }
  void Grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, 0);
    for (const uint64_t slot : old)
      if (slot != 0) Place(answers::ShortTextHash(Text(slot)), (slot >> kTagBits) - 1);
  }
  std::vector<uint64_t> slots_;
  std::string texts_;  // each text after its length
  size_t size_ = 0;
};

}  // namespace zarvo::sysop
