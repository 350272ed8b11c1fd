// SPDX-License-Identifier: MIT
// A caller's block as one JSON object, the form `zarvo-sysop answers --json`
// prints and the door hands its completion hook. Standard library only, so
// that the door can use it too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "answers/answer_pairing.h"

namespace zarvo::answers {

/// Builds JSON text into a string it keeps; commas between members and
/// elements are its own.
class JsonWriter {
 public:
  void Clear() {
    out_.clear();
    first_ = true;
  }
  const std::string& text() const { return out_; }
  /// Ends a line of JSON Lines: the next value starts a new one.
  void EndLine() {
    out_ += '\n';
    first_ = true;
  }

  void Begin(char bracket);
  void End(char bracket);
  /// A member's name: plain names only, written as they are.
  void Key(std::string_view key);
  /// A code-page-437 text as a JSON string of UTF-8.
  void Text(std::string_view cp437);
  /// A UTF-8 text as a JSON string.
  void Utf8(std::string_view utf8);
  void Number(uint64_t n);
  void Bool(bool b);
  void Null();

 private:
  void Comma() {
    if (!first_) out_ += ',';
    first_ = false;
  }
  std::string out_;
  bool first_ = true;
};

/// Appends the block's object, without a line end, to the writer.
void WriteBlockJson(const PairedBlock& block, JsonWriter* w);

/// The block's object as a string, without a line end.
std::string BlockJson(const PairedBlock& block);

}  // namespace zarvo::answers
