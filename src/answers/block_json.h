// SPDX-License-Identifier: MIT
// A caller's block as one JSON object, the form `zarvo-sysop answers --json`
// prints and the door hands its completion hook. Standard library only, so
// that the door can use it too.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "answers/answer_pairing.h"
#include "answers/out_buffer.h"

namespace zarvo::answers {

/// Builds JSON text into a buffer it keeps; commas between members and
/// elements are its own.
class JsonWriter {
 public:
  void Clear() {
    out_.Clear();
    first_ = true;
  }
  /// What was written so far.
  std::string_view view() const { return out_.view(); }
  /// The same as a string (a copy).
  const std::string& text() {
    copy_.assign(out_.view());
    return copy_;
  }
  /// Ends a line of JSON Lines: the next value starts a new one.
  void EndLine() {
    out_.Append('\n');
    first_ = true;
  }

  void Begin(char bracket) {
    char* p = out_.Room(2);
    if (!first_) *p++ = ',';
    *p++ = bracket;
    out_.Commit(p);
    first_ = true;
  }
  void End(char bracket) {
    out_.Append(bracket);
    first_ = false;
  }
  /// A member's name: plain names only, written as they are.
  void Key(std::string_view key) {
    char* p = out_.Room(key.size() + 4);
    if (!first_) *p++ = ',';
    *p++ = '"';
    std::memcpy(p, key.data(), key.size());
    p += key.size();
    *p++ = '"';
    *p++ = ':';
    out_.Commit(p);
    first_ = true;
  }
  /// A code-page-437 text as a JSON string of UTF-8.
  void Text(std::string_view cp437);
  /// A UTF-8 text as a JSON string.
  void Utf8(std::string_view utf8);
  void Number(uint64_t n);
  void Bool(bool b);
  void Null();

 private:
  void Comma() {
    if (!first_) out_.Append(',');
    first_ = false;
  }
  OutBuffer out_;
  bool first_ = true;
  std::string copy_;
};

/// Appends the block's object, without a line end, to the writer.
void WriteBlockJson(const PairedBlock& block, JsonWriter* w);

/// The block's object as a string, without a line end.
std::string BlockJson(const PairedBlock& block);

}  // namespace zarvo::answers
