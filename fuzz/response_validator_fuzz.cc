// SPDX-License-Identifier: MIT
// The response test against a second formulation of its rule (the trimmed
// answer, in capitals, is a run of neighbouring entries of the list split at
// every single space), its symmetries, and the asking-again loop with any
// caller keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "format/answer_layout.h"
#include "main/door.h"
#include "questionnaire/pause_prompt.h"
#include "sim_platform.h"

namespace {

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool IsRunOfEntries(const std::string& answer, const std::string& list) {
  size_t from = 0, to = answer.size();
  while (from < to && answer[from] == ' ') ++from;
  while (to > from && answer[to - 1] == ' ') --to;
  const std::string wanted = Upper(answer.substr(from, to - from));
  std::vector<std::string> entries;
  size_t start = 0;
  for (;;) {
    const size_t space = list.find(' ', start);
    entries.push_back(Upper(list.substr(start, space - start)));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string run = entries[i];
    for (size_t j = i;; ++j) {
      if (run == wanted) return true;
      if (j + 1 == entries.size() || run.size() > wanted.size()) break;
      run += ' ' + entries[j + 1];
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string answer = in.ConsumeRandomLengthString(256);
  const std::string list = in.ConsumeRandomLengthString(512);
  const std::string keys = in.ConsumeRemainingBytesAsString();

  const bool valid = zarvo::MatchesValidList(answer, list);
  FUZZ_CHECK(valid == IsRunOfEntries(answer, list));
  FUZZ_CHECK(valid == zarvo::MatchesValidList(Lower(answer), Upper(list)));
  FUZZ_CHECK(valid == zarvo::MatchesValidList(" " + Upper(answer) + "  ", Lower(list)));
  if (!list.empty()) FUZZ_CHECK(zarvo::MatchesValidList(list, list));

  // The loop, in a whole run of a script that asks one optional question
  // with the list: the first attempt is the answer, typed; the run goes on
  // only on a valid answer, and every rejected attempt has its message and
  // its line in the answer file.
  if (list.empty() || list.find_first_of("\r\n\x1a") != std::string::npos) return 0;
  if (answer.size() > zarvo::kLineLimit) return 0;
  // Keys that spell the message would echo it: every one seen is then the
  // door's. Keys the editor drops unechoed can split what is spelled.
  std::string echoed;
  for (unsigned char c : keys)
    if (zarvo::IsAllowed(c)) echoed += static_cast<char>(c);
  if (echoed.find("Invalid Response") != std::string::npos) return 0;
  for (unsigned char c : answer)
    if (!zarvo::IsAllowed(c)) return 0;
  zarvo::test::SimPlatform sim;
  sim.files["SFDOORS.DAT"] = zarvo::test::DropFile("CALLER ONE", "2400", "1", "45", "FALSE");
  sim.files["ZARVO.QUE"] = " Q\r\n:" + list + "\r\n";
  sim.Type(answer + "\r" + keys);
  zarvo::RunDoor(sim, "/NONUM");
  // The script played to its end: the caller is recorded.
  const bool returned = !sim.files["zarvo.dat"].empty();
  const std::string header = zarvo::CallerHeader("CALLER ONE", "05-17-2026", "10:00:00");
  const std::string& file = sim.files["ZARVO.ANS"];
  FUZZ_CHECK(file.compare(0, header.size(), header) == 0);
  const std::string attempts = file.substr(header.size());
  if (returned) {
    // The last attempt is the accepted one.
    FUZZ_CHECK(attempts.size() >= 6);
    const size_t start = attempts.rfind('\n', attempts.size() - 3);
    const std::string last = attempts.substr(start == std::string::npos ? 0 : start + 1);
    FUZZ_CHECK(last.size() >= 6 && last.ends_with("\r\n"));
    FUZZ_CHECK(zarvo::MatchesValidList(last.substr(4, last.size() - 6), list));
  }
  size_t messages = 0, lines = 0;
  const std::string local = sim.Local();
  const std::string message = "Invalid Response - Valid responses are: " + list + "\r\n";
  for (size_t i = local.find(message); i != std::string::npos; i = local.find(message, i + 1))
    ++messages;
  for (char c : attempts) lines += c == '\n';
  FUZZ_CHECK(lines >= 1);
  FUZZ_CHECK(messages == (valid ? 0 : lines - (returned ? 1 : 0)));
  return 0;
}
