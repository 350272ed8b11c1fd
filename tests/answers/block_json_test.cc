// SPDX-License-Identifier: MIT
// The shared JSON encoder against a well-known one: every byte of code page
// 437, and texts that need escapes, come out as nlohmann-json writes them.
#include "answers/block_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "codec/cp437.h"

namespace zarvo::answers {
namespace {

std::string Encoded(std::string_view cp437) {
  JsonWriter w;
  w.Text(cp437);
  return w.text();
}

TEST(BlockJson, TextsAreWrittenAsAStandardEncoderWritesThem) {
  std::vector<std::string> texts = {"", "plain", "quote \" and \\ backslash", "tab\tCR\rLF\n",
                                    "\b\f\x01\x1f\x7f", "caf\x82 \xb0\xdb\xfe\xff"};
  for (int b = 0; b < 256; ++b) texts.push_back(std::string(1, static_cast<char>(b)));
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Encoded(t), nlohmann::json(Cp437ToUtf8(t)).dump());
  }
}

TEST(BlockJson, ABytePastPlainStretchesOfAnyLengthIsStillEscaped) {
  // Plain bytes are passed over 16 at a time: the byte to escape or convert
  // at every place in and after such stretches.
  const char specials[] = {'\0', '\x1f', '"', '\\', '\x7f', '\x80', '\xff', ' '};
  for (size_t length : {1, 15, 16, 17, 31, 32, 33, 48}) {
    for (size_t at = 0; at < length; ++at) {
      for (const char special : specials) {
        std::string text(length, 'a');
        text[at] = special;
        SCOPED_TRACE(testing::Message() << length << " bytes, " << int(special) << " at " << at);
        EXPECT_EQ(Encoded(text), nlohmann::json(Cp437ToUtf8(text)).dump());
        if (static_cast<unsigned char>(special) >= 0x80) continue;
        JsonWriter w;
        w.Utf8(text);
        EXPECT_EQ(w.text(), nlohmann::json(text).dump());
      }
    }
  }
}

TEST(BlockJson, MembersAndElementsAreSeparatedOnce) {
  JsonWriter w;
  w.Begin('{');
  w.Key("a");
  w.Begin('[');
  w.Number(1);
  w.Bool(true);
  w.Null();
  w.Begin('{');
  w.End('}');
  w.End(']');
  w.Key("b");
  w.Utf8("\xc3\x9c");
  w.End('}');
  EXPECT_EQ(w.text(), R"({"a":[1,true,null,{}],"b":"Ü"})");
  EXPECT_EQ(nlohmann::json::parse(w.text())["b"], "\xc3\x9c");
}

}  // namespace
}  // namespace zarvo::answers
