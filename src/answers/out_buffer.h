// SPDX-License-Identifier: MIT
// An output's bytes, written through one pointer into a buffer that grows
// only now and then: a writer asks for room for a whole piece once and
// writes it without a check per byte.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace zarvo::answers {

class OutBuffer {
 public:
  explicit OutBuffer(size_t initial = 64 << 10) { Grow(initial); }
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;

  /// Where the next `n` bytes go; Commit what was written there.
  char* Room(size_t n) {
    if (static_cast<size_t>(cap_ - end_) < n) Grow(n);
    return end_;
  }
  void Commit(char* end) { end_ = end; }

  void Append(std::string_view text) {
    char* p = Room(text.size());
    std::memcpy(p, text.data(), text.size());
    end_ = p + text.size();
  }
  void Append(char c) {
    *Room(1) = c;
    ++end_;
  }
  OutBuffer& operator+=(std::string_view text) {
    Append(text);
    return *this;
  }
  OutBuffer& operator+=(char c) {
    Append(c);
    return *this;
  }
  std::string_view view() const { return {data_.get(), static_cast<size_t>(end_ - data_.get())}; }
  size_t size() const { return static_cast<size_t>(end_ - data_.get()); }
  void Clear() { end_ = data_.get(); }

 private:
  void Grow(size_t n) {
    const size_t used = size(), have = static_cast<size_t>(cap_ - data_.get());
    size_t want = have ? have * 2 : n;
    while (want < used + n) want *= 2;
    std::unique_ptr<char[]> bigger(new char[want]);
    if (used) std::memcpy(bigger.get(), data_.get(), used);
    data_ = std::move(bigger);
    end_ = data_.get() + used;
    cap_ = data_.get() + want;
  }
  std::unique_ptr<char[]> data_;
  char* end_ = nullptr;
  char* cap_ = nullptr;
};

}  // namespace zarvo::answers
