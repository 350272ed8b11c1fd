// SPDX-License-Identifier: MIT
// The outputs pass over plain bytes 16 at a time: a byte to escape, convert
// or quote is still found at every place in and after such stretches, in
// what the listing shows, in CSV cells and on the report page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/cp437.h"
#include "sysop/text_output.h"
#include "pty_harness.h"
#include "sim_platform.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

const size_t kLengths[] = {1, 15, 16, 17, 31, 32, 33, 48};

/// Each byte on its own: control bytes as \xNN, high ones as UTF-8 when asked.
std::string ByteByByte(const std::string& cp437, bool utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32 || c == 127) out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    else if (c >= 128 && utf8) out += Cp437ToUtf8(std::string(1, ch));
    else out += ch;
  }
  return out;
}

std::vector<std::string> Texts(const std::string& specials) {
  std::vector<std::string> texts;
  for (const size_t length : kLengths)
    for (size_t at = 0; at < length; ++at)
      for (const char special : specials) {
        std::string text(length, 'a');
        text[at] = special;
        texts.push_back(text);
      }
  return texts;
}

TEST(PlainRuns, EveryByteToShowOtherwiseIsFoundWhereverItLies) {
  for (const std::string& text : Texts(std::string("\x01\x1b\x1f\x7f\x80\xe9\xff\",\0", 10))) {
    for (const bool utf8 : {false, true}) {
      EXPECT_EQ(sysop::Escaped(text, utf8), ByteByByte(text, utf8))
          << text.size() << " bytes, UTF-8 " << utf8;
      // And as the listing writes it, into its buffer after other bytes.
      answers::OutBuffer buffer(16);
      buffer += "x";
      sysop::AppendEscaped(text, utf8, &buffer);
      EXPECT_EQ(buffer.view(), "x" + ByteByByte(text, utf8)) << text.size() << " bytes, UTF-8 " << utf8;
    }
  }
}

TEST(PlainRuns, CsvCellsAreQuotedWhereverTheCommaOrQuoteLies) {
  ScratchDir dir;
  dir.Write("ZARVO.QUE", CrLf({" Anything?", ":"}));
  const std::vector<std::string> texts = Texts(",\"\x1b\xe9 ");
  std::string answers;
  for (size_t i = 0; i < texts.size(); ++i)
    answers += " \r\n" + std::string(80, '-') + "\r\nC" + std::to_string(i) +
               " 06-02-2026 10:00:00\r\n1.     " + texts[i] + "\r\n";
  dir.Write("ZARVO.ANS", answers);
  const SysopResult r = RunSysop(dir.path(), {"answers", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> rows;
  for (size_t at = 0, end; (end = r.out.find("\r\n", at)) != std::string::npos; at = end + 2)
    rows.push_back(r.out.substr(at, end - at));
  ASSERT_EQ(rows.size(), texts.size() + 1);
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string shown = ByteByByte(texts[i], true);
    std::string cell = shown;
    if (shown.find_first_of(",\"") != std::string::npos) {
      cell = "\"";
      for (const char c : shown) cell += c == '"' ? std::string("\"\"") : std::string(1, c);
      cell += "\"";
    }
    EXPECT_TRUE(rows[i + 1].ends_with(",yes,," + cell)) << rows[i + 1] << " for " << cell;
  }
}

TEST(PlainRuns, ThePageEscapesWhereverTheByteLies) {
  ScratchDir dir;
  dir.Write("ZARVO.QUE", CrLf({" Anything?", ":"}));
  const std::vector<std::string> texts = Texts(std::string("&<>\"'\x1b\x7f\xe9", 8));
  std::string answers;
  for (size_t i = 0; i < texts.size(); ++i)
    answers += " \r\n" + std::string(80, '-') + "\r\nC" + std::to_string(i) +
               " 06-02-2026 10:00:00\r\n1.     " + texts[i] + "\r\n";
  dir.Write("ZARVO.ANS", answers);
  const SysopResult r = RunSysop(dir.path(), {"report", "--html", "page.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = dir.Read("page.html");
  size_t at = 0;
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string shown;
    for (const char c : ByteByByte(texts[i], true)) {
      switch (c) {
        case '&': shown += "&amp;"; break;
        case '<': shown += "&lt;"; break;
        case '>': shown += "&gt;"; break;
        case '"': shown += "&quot;"; break;
        case '\'': shown += "&#39;"; break;
        default: shown += c;
      }
    }
    // Each run's answer in its article, in order.
    at = page.find("<h3>C" + std::to_string(i) + ", ", at);
    ASSERT_NE(at, std::string::npos) << i;
    const std::string answer = "Anything?</dt><dd>" + shown + "</dd>";
    EXPECT_EQ(page.find(answer, at), page.find("</dt><dd>", at) - 9) << shown;
  }
}

}  // namespace
}  // namespace zarvo::test
