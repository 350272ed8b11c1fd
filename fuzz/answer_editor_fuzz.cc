// SPDX-License-Identifier: MIT
// The answer line editor fed with any stream of caller bytes (all 256 values)
// under any script line type. After every line: AnswerBuffer holds only
// allowed characters within the limits and ends in 13, the answer file ends
// with exactly that line, and for one-line answers both screens show it.
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "screens_open.h"
#include "questionnaire/answer_editor.h"
#include "sim_platform.h"

using zarvo::test::SimPlatform;

namespace {

/// What a terminal row shows up to the cursor after these bytes: characters
/// overwrite at the cursor, 8 moves it left, CR LF ends the row.
std::string Row(const std::string& bytes) {
  std::string row;
  size_t cursor = 0;
  for (char c : bytes) {
    if (c == '\b') {
      FUZZ_CHECK(cursor > 0);
      --cursor;
    } else if (c == '\r' || c == '\n') {
      break;
    } else {
      if (cursor == row.size()) row += c;
      else row[cursor] = c;
      ++cursor;
    }
  }
  return row.substr(0, cursor);
}

/// The bytes of one channel written since the transcript held `from`
/// writes: only the new writes are read, not the whole run again.
std::string Since(const SimPlatform& sim, const char* channel, size_t from) {
  std::string out;
  for (size_t i = from; i < sim.transcript.size(); ++i)
    if (sim.transcript[i].channel == channel) out += sim.transcript[i].bytes;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const char type = static_cast<char>(data[0]);
  const bool indent = data[1] & 1;
  const bool local = data[1] & 2;
  const std::string keys(reinterpret_cast<const char*>(data + 2), size - 2);

  zarvo::test::ScreensOpen screens(zarvo::test::CallerFacts(local, 0, indent ? "    " : ""));
  SimPlatform& sim = screens.sim;
  sim.Type(keys);
  const zarvo::ScriptLineKind kind = zarvo::ClassifyScriptLine(std::string(1, type));
  const bool essay = type == 'E';
  std::string buffer;
  try {
    for (;;) {
      const size_t writesBefore = sim.transcript.size();
      const size_t fileBefore = sim.files["ZARVO.ANS"].size();
      screens.door.PlayStage([&](zarvo::Terminal& terminal, zarvo::Questionnaire& q) {
        zarvo::ReadAnswerLine(terminal, screens.door, q, kind, &buffer);
      });

      FUZZ_CHECK(!buffer.empty() && buffer.back() == '\r');
      const std::string answer = buffer.substr(0, buffer.size() - 1);
      FUZZ_CHECK(answer.size() <= (essay ? zarvo::kEssayLimit : zarvo::kLineLimit));
      for (unsigned char c : answer) FUZZ_CHECK(zarvo::IsAllowed(c));
      if (type == '!') FUZZ_CHECK(!answer.empty());

      const std::string written = sim.files["ZARVO.ANS"].substr(fileBefore);
      const std::string line = screens.facts.answerIndent + answer + "\r\n";
      FUZZ_CHECK(written.size() >= line.size() &&
                 written.compare(written.size() - line.size(), line.size(), line) == 0);
      if (!essay) {
        FUZZ_CHECK(written == line);
        const std::string remote = Since(sim, zarvo::test::kRemote, writesBefore);
        FUZZ_CHECK(local ? remote.empty() : Row(remote) == answer);
        FUZZ_CHECK(Row(Since(sim, zarvo::test::kLocal, writesBefore)) == answer);
      }
      if (essay && answer.empty()) buffer.clear();
    }
  } catch (const zarvo::DoorExit& exit) {
    // Ctrl-C ends in order; running out of keys is a lost remote line.
    FUZZ_CHECK(exit.status == 0
                   ? keys.find('\x03') != std::string::npos
                   : exit.status == (local ? zarvo::kExitFailure : zarvo::kExitRemoteLost));
  }
  return 0;
}
