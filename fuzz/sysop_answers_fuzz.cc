// SPDX-License-Identifier: MIT
// zarvo-sysop's reader, pairer and outputs over any script and answer file:
// the first byte picks the output, the second the script's length. Every
// JSON line parses as a block, whose letter has no line past 998 bytes, no
// lone "." and no "From " at a line's start; every CSV row has the header's
// cells and no cell a spreadsheet takes for a formula; the page holds no
// script element; the listings are UTF-8.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "answers/block_letter.h"
#include "fuzz_check.h"
#include "sysop/answers_command.h"
#include "sysop/mail_command.h"

namespace {

const std::string& Dir() {
  static const std::string dir = [] {
    std::string d = "/dev/shm/zarvo-fuzz-" + std::to_string(getpid());
    mkdir(d.c_str(), 0700);
    return d;
  }();
  return dir;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool Utf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

/// RFC 4180 rows of `text`; false when a quote is left open.
bool CsvRows(const std::string& text, std::vector<std::vector<std::string>>* rows) {
  std::vector<std::string> row(1);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        row.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        row.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows->push_back(row);
      row.assign(1, "");
      ++i;
    } else {
      row.back() += c;
    }
  }
  return !quoted && row.size() == 1 && row[0].empty();
}

void CheckLetter(const nlohmann::json& block) {
  const zarvo::answers::Letter letter = zarvo::answers::BlockLetter(block, {});
  const std::string message = zarvo::sysop::MailMessage(
      letter, {"sysop@example.org", "zarvo@example.org"}, "Sun, 03 Jan 2027 10:00:00 +0000",
      "<1@example.org>");
  bool body = false;
  for (size_t start = 0; start <= message.size();) {
    size_t end = message.find('\n', start);
    if (end == std::string::npos) end = message.size();
    const std::string line = message.substr(start, end - start);
    FUZZ_CHECK(line.size() <= 998);
    if (body) {
      FUZZ_CHECK(line != ".");
      FUZZ_CHECK(!line.starts_with("From "));
    }
    if (line.empty()) body = true;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t scriptSize = std::min<size_t>(data[1], bytes.size());
  const char* outputs[] = {"listing", "summary", "csv", "json", "html"};
  const std::string output = outputs[data[0] % 5];
  const std::string script = Dir() + "/ZARVO.QUE", answers = Dir() + "/a.ans",
                    page = Dir() + "/page.html";
  Write(script, bytes.substr(0, scriptSize));
  Write(answers, bytes.substr(scriptSize));
  zarvo::sysop::AnswersOptions o;
  o.script = script;
  o.files = {answers};
  o.output = output == "html" ? "listing" : output;
  std::ostringstream out, err;
  const int status = output == "html" ? zarvo::sysop::RunReport(o, page, err)
                                      : zarvo::sysop::RunAnswers(o, out, err);
  FUZZ_CHECK(status >= 0 && status <= 2);
  const std::string text = out.str();
  if (output == "json") {
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
      const nlohmann::json block = nlohmann::json::parse(text.substr(start, end - start));
      // Lines before the first header are a block without a caller.
      FUZZ_CHECK(block.is_object() && (block["user"].is_string() || block["user"].is_null()));
      if (block["user"].is_string()) CheckLetter(block);
    }
  } else if (output == "csv") {
    std::vector<std::vector<std::string>> rows;
    FUZZ_CHECK(CsvRows(text, &rows));
    for (const auto& row : rows) {
      FUZZ_CHECK(row.size() == rows[0].size());
      for (const std::string& cell : row)
        FUZZ_CHECK(cell.empty() || std::string("=+-@\t\r").find(cell[0]) == std::string::npos);
    }
  } else if (output == "html") {
    std::ifstream in(page, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string lower = s.str();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FUZZ_CHECK(lower.find("<script") == std::string::npos);
    unlink(page.c_str());
  } else {
    FUZZ_CHECK(Utf8(text));
  }
  return 0;
}
