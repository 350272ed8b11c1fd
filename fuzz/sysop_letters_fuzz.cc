// SPDX-License-Identifier: MIT
// The completion hook's block and the letters made of it, over any script
// and answer file: the first byte picks how the run ended, the second the
// script's length. The last header's block is found again as the hook gets
// it: one line of JSON that parses, of that caller. Its mail has no line
// past 998 bytes, headers only above the blank line, no lone "." and no
// "From " at a line's start below it; its stored netmail message reads
// back to the letter: the subject in its field, the lines between the
// kludges and the one NUL at the end.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "answers/answer_reader.h"
#include "answers/block_letter.h"
#include "answers/door_block.h"
#include "codec/cp437.h"
#include "fuzz_check.h"
#include "sysop/mail_command.h"
#include "sysop/netmail_command.h"

namespace {

using namespace zarvo::sysop;
using namespace zarvo::answers;
using zarvo::Cp437ToUtf8;
using zarvo::Utf8ToCp437;

const std::string& Dir() {
  static const std::string dir = [] {
    std::string d = "/dev/shm/zarvo-letters-fuzz-" + std::to_string(getpid());
    mkdir(d.c_str(), 0700);
    return d;
  }();
  return dir;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void CheckMail(const Letter& letter) {
  const std::string message = MailMessage(letter, {"sysop@example.org", "zarvo@example.org"},
                                          "Sun, 03 Jan 2027 10:00:00 +0000", "<1@example.org>");
  bool body = false;
  size_t to = 0;
  for (size_t start = 0; start < message.size();) {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    const std::string line = message.substr(start, end - start);
    FUZZ_CHECK(line.size() <= 998);
    FUZZ_CHECK(line.find('\r') == std::string::npos);
    if (body) {
      FUZZ_CHECK(line != ".");
      FUZZ_CHECK(!line.starts_with("From "));
    } else if (line.empty()) {
      body = true;
    } else if (line[0] != ' ' && line[0] != '\t') {
      // A header of its own name, or the fold of the one before.
      const size_t colon = line.find(": ");
      FUZZ_CHECK(colon != std::string::npos && colon > 0);
      for (size_t i = 0; i < colon; ++i)
        FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-');
      to += line.starts_with("To: ");
    }
    start = end + 1;
  }
  FUZZ_CHECK(body);
  FUZZ_CHECK(to == 1);
}

void CheckNetmail(const Letter& letter, uint32_t serial) {
  NetmailOptions o;
  o.to = "Sysop";
  o.fromAddress = {2, 250, 1, 0};
  o.toAddress = {2, 250, 0, static_cast<uint16_t>(serial % 3)};
  const std::string m = StoredMessage(letter, o, 1798970400, serial);
  constexpr size_t kHeader = 190;
  FUZZ_CHECK(m.size() > kHeader && m.back() == '\0');
  // The subject: NUL-ended within its 72 bytes, the letter's cut to fit.
  const std::string field = m.substr(72, 72);
  const size_t nul = field.find('\0');
  FUZZ_CHECK(nul != std::string::npos);
  FUZZ_CHECK(field.substr(0, nul) == Utf8ToCp437(letter.subject).substr(0, 71));
  const std::string text = m.substr(kHeader, m.size() - kHeader - 1);
  FUZZ_CHECK(text.find('\0') == std::string::npos && text.find('\n') == std::string::npos);
  FUZZ_CHECK(text.empty() || text.back() == '\r');
  std::vector<std::string> lines;
  for (size_t start = 0, cr; (cr = text.find('\r', start)) != std::string::npos; start = cr + 1)
    lines.push_back(text.substr(start, cr - start));
  size_t at = 0;
  while (at < lines.size() && lines[at].starts_with('\x01')) ++at;
  FUZZ_CHECK(at >= 3);  // INTL, MSGID, CHRS at the least
  FUZZ_CHECK(lines.size() - at == letter.lines.size());
  for (size_t i = 0; i < letter.lines.size(); ++i)
    FUZZ_CHECK(lines[at + i] == Utf8ToCp437(letter.lines[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t scriptSize = std::min<size_t>(data[1], bytes.size());
  BlockQuery q;
  q.script = Dir() + "/ZARVO.QUE";
  q.answers = Dir() + "/ZARVO.ANS";
  Write(q.script, bytes.substr(0, scriptSize));
  Write(q.answers, bytes.substr(scriptSize));

  // The last header of the file: the run the hook is told of.
  {
    AnswerReader reader(q.answers);
    std::string error;
    FUZZ_CHECK(reader.Open(&error));
    AnswerBlock block;
    for (AnswerReader::Result r; (r = reader.Next(&block, &error)) == AnswerReader::kBlock;)
      if (block.hasHeader) {
        q.userName = block.userName;
        q.date = block.date;
        q.time = block.time;
      }
    if (q.userName.empty() && q.date.empty()) return 0;
  }
  std::string json;
  if (const zarvo::Status found = FindBlockJson(q, &json); !found.ok) {
    FUZZ_CHECK(!found.message.empty());
    return 0;
  }
  FUZZ_CHECK(json.find('\n') == std::string::npos);
  const nlohmann::json block = nlohmann::json::parse(json);
  FUZZ_CHECK(block.is_object() && block["user"] == Cp437ToUtf8(q.userName));
  FUZZ_CHECK(block["date"] == Cp437ToUtf8(q.date) && block["time"] == Cp437ToUtf8(q.time));

  const char* reasons[] = {"time-out", "idle", "lost-line", "sysop", "terminated", "odd\x01why"};
  RunEvent event;
  if (data[0] & 1) event = {"completed", "", data[0] & 2 ? "3" : ""};
  else if (data[0] & 4) event = {"ended-early", reasons[(data[0] >> 3) % 6], "0"};
  const Letter letter = BlockLetter(block, event);
  FUZZ_CHECK(!letter.subject.empty());
  for (unsigned char c : letter.subject) FUZZ_CHECK(c >= 0x20 && c != 0x7f);
  CheckMail(letter);
  CheckNetmail(letter, data[0]);
  return 0;
}
