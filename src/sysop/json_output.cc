// SPDX-License-Identifier: MIT
// JSON Lines: one object per caller with every entry and attempt; UTF-8.
// The lines are built in one reused buffer by the encoder the door shares
// and written some at a time.
#include <ostream>

#include "sysop/answer_outputs.h"
#include "answers/block_json.h"

namespace zarvo::sysop {

using answers::JsonWriter;
using answers::PairedBlock;
using answers::Script;
using answers::WriteBlockJson;

namespace {

class Json : public AnswerOutput {
 public:
  explicit Json(std::ostream& out) : out_(out) {}

  void Add(const PairedBlock& b) override {
    WriteBlockJson(b, &writer_);
    writer_.EndLine();
    if (writer_.view().size() >= kWriteSize) Write();
  }

  void Finish() override { Write(); }

  std::unique_ptr<AnswerOutput> Piece(std::ostream& out) const override {
    return std::make_unique<Json>(out);
  }

  void Join(AnswerOutput&, std::string_view bytes) override {
    Write();
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  // Fewer, larger writes: the stream writes a long one straight through.
  static constexpr size_t kWriteSize = 64 * 1024;
  void Write() {
    const std::string_view lines = writer_.view();
    out_.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    writer_.Clear();
  }

  std::ostream& out_;
  JsonWriter writer_;
};

}  // namespace

std::unique_ptr<AnswerOutput> MakeJson(const Script&, std::ostream& out) {
  return std::make_unique<Json>(out);
}

}  // namespace zarvo::sysop
