// SPDX-License-Identifier: MIT
// A whole run of the door on the simulated platform with a ZARVO.QUE of any
// bytes, any switches and any caller keys. The run must end on one of the
// door's own paths, with an answer file and a register that keep their rules.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "main/door.h"
#include "questionnaire/answer_editor.h"
#include "sim_platform.h"

using zarvo::test::SimPlatform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  const bool local = flags & 1;
  std::string tail;
  if (flags & 2) tail += "/NONUM ";
  if (flags & 4) tail += "/NOINDENT ";
  const std::string keys = in.ConsumeRandomLengthString(4096);
  const std::string script = in.ConsumeRemainingBytesAsString();

  SimPlatform sim;
  sim.files["SFDOORS.DAT"] = zarvo::test::DropFile(
      "CALLER ONE", local ? "0" : "2400", "1", "45", (flags & 8) ? "TRUE" : "FALSE");
  sim.files["ZARVO.QUE"] = script;
  sim.Type(keys);  // then the line fails: the input ran out
  const int status = zarvo::RunDoor(sim, tail);

  FUZZ_CHECK(status == 0 || status == (local ? 1 : 2));
  FUZZ_CHECK(sim.shutDown);
  const std::string& record = sim.files["zarvo.dat"];
  if (!record.empty()) {
    FUZZ_CHECK(status == 0);
    FUZZ_CHECK(record == "05-17-202610:00:00CALLER ONE\r\n");
  } else if (status == 0) {
    FUZZ_CHECK(keys.find('\x03') != std::string::npos);  // the caller's Ctrl-C
  }
  const std::string remote = sim.Remote();
  if (local) FUZZ_CHECK(remote.empty());

  // Every CR sent to the caller is followed by LF.
  for (size_t i = remote.find('\r'); i != std::string::npos; i = remote.find('\r', i + 1))
    FUZZ_CHECK(i + 1 < remote.size() && remote[i + 1] == '\n');

  const std::string& answers = sim.files["ZARVO.ANS"];
  const std::string header = zarvo::CallerHeader("CALLER ONE", "05-17-2026", "10:00:00");
  FUZZ_CHECK(answers.compare(0, header.size(), header) == 0);
  if (script.find('@') == std::string::npos) {
    // Without notes, only the caller's allowed characters, numbers and line
    // ends follow the header, in rows of bounded length.
    size_t row = 0;
    for (size_t i = header.size(); i < answers.size(); ++i) {
      const unsigned char c = answers[i];
      FUZZ_CHECK(zarvo::IsAllowed(c) || c == '\r' || c == '\n');
      row = c == '\n' ? 0 : row + 1;
      FUZZ_CHECK(row <= 16 + 4 + zarvo::kEssayLimit + 1);
    }
  }
  return 0;
}
