// SPDX-License-Identifier: MIT
// The caller's keys as the editor gets them: 127 is a backspace, escape
// sequences of cursor and function keys vanish whole however the reads split
// them, and other bytes pass. Also the whole input path of a telnet caller:
// the telnet filter first, then the key filter.
#include "codec/key_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/telnet.h"

namespace zarvo {
namespace {

using namespace std::string_literals;

/// What the editor gets from `wire`, read in the given pieces (sizes; the
/// rest as one more piece), through one filter.
std::string Keys(const std::string& wire, const std::vector<size_t>& pieces = {}) {
  KeyFilter filter;
  std::string out;
  auto feed = [&](const std::string& piece) {
    for (char c : piece) {
      const int got = filter.Feed(static_cast<unsigned char>(c));
      EXPECT_GE(got, -1);
      EXPECT_LE(got, 255);
      EXPECT_NE(got, 27);
      EXPECT_NE(got, 127);
      if (got >= 0) out += static_cast<char>(got);
    }
  };
  size_t at = 0;
  for (size_t n : pieces) {
    feed(wire.substr(at, n));
    at += n;
  }
  feed(wire.substr(at));
  return out;
}

struct Case {
  const char* name;
  std::string wire;
  std::string keys;
};

const std::string kBound(KeyFilter::kMaxSequence - 2, '1');  // ESC [ and these: the bound

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"plain text and Enter", "Yes\r", "Yes\r"},
      {"127 is a backspace", "ab\x7f", "ab\b"},
      {"8 stays a backspace", "ab\b", "ab\b"},
      {"Ctrl-C, NUL, LF and high bytes pass", "\x03\0\n\x80\xff"s, "\x03\0\n\x80\xff"s},
      {"cursor up", "\x1b[A", ""},
      {"cursor keys between letters", "a\x1b[Ab\x1b[Dc", "abc"},
      {"F1 as ESC O P", "\x1bOP", ""},
      {"ESC O P then a letter", "\x1bOPx", "x"},
      {"shift-F1 as ESC O 2 P", "\x1bO2Px", "x"},
      {"ctrl-shift-F1 as ESC O 1 ; 2 P", "\x1bO1;2Px", "x"},
      {"ctrl-up as ESC O 5 A", "a\x1bO5Ab", "ab"},
      {"ESC O [ is a final byte", "\x1bO[x", "x"},
      {"Enter inside ESC O parameters ends it and counts", "\x1bO2\r", "\r"},
      {"longest ESC O sequence still dropped whole", "\x1bO" + kBound.substr(1) + "Px", "x"},
      {"over the bound of ESC O the rest shows", "\x1bO" + kBound + "22Px", "22Px"},
      {"F5 as ESC [ 1 5 ~", "\x1b[15~", ""},
      {"ESC [ 1 5 ~ then Enter", "\x1b[15~\r", "\r"},
      {"control-right with parameters", "\x1b[1;5C", ""},
      {"intermediate byte", "\x1b[2 q", ""},
      {"Linux console F1 as ESC [ [ A", "\x1b[[Az", "z"},
      {"ESC [ [ is special only first", "\x1b[1[A", "A"},
      {"ESC then a letter gives the letter", "\x1bx", "x"},
      {"ESC then Enter gives Enter", "\x1b\r", "\r"},
      {"ESC then 127 gives a backspace", "\x1b\x7f", "\b"},
      {"ESC then Ctrl-C gives Ctrl-C", "\x1b\x03", "\x03"},
      {"ESC alone at the end is dropped", "ok\x1b", "ok"},
      {"ESC ESC [ A (alt-cursor)", "\x1b\x1b[A", ""},
      {"Enter inside a sequence ends it and counts", "\x1b[1\rA", "\rA"},
      {"127 inside a sequence is a backspace", "\x1b[1\x7f", "\b"},
      {"Ctrl-C inside a sequence", "\x1b[\x03", "\x03"},
      {"ESC O then Enter", "\x1bO\r", "\r"},
      {"high byte inside a sequence passes", "\x1b[2\xc9", "\xc9"},
      {"ESC inside a sequence starts a new one", "\x1b[1\x1b[Bq", "q"},
      {"longest sequence still dropped whole", "\x1b[" + kBound.substr(1) + "~x", "x"},
      {"over the bound the rest shows", "\x1b[" + kBound + "22~x", "22~x"},
      {"final byte right after the bound shows", "\x1b[" + kBound + "~", "~"},
  };
  return cases;
}

TEST(KeyFilter, GivesTheEditorsKeys) {
  for (const Case& c : Cases()) EXPECT_EQ(Keys(c.wire), c.keys) << c.name;
}

TEST(KeyFilter, GivesTheSameWhateverTheReadsSplit) {
  for (const Case& c : Cases()) {
    for (size_t at = 1; at < c.wire.size(); ++at)
      EXPECT_EQ(Keys(c.wire, {at}), c.keys) << c.name << ", split after byte " << at;
    EXPECT_EQ(Keys(c.wire, std::vector<size_t>(c.wire.size(), 1)), c.keys)
        << c.name << ", one byte per read";
  }
}

TEST(KeyFilter, TellsWhichBytesAreKeysAndWhenASequenceIsOpen) {
  KeyFilter filter;
  const std::string wire = "\x1b[1;2Aq\x1bOP\x7f";
  const std::vector<int> expected = {-1, -1, -1, -1, -1, -1, 'q', -1, -1, -1, 8};
  const std::vector<bool> open = {true, true, true, true, true, false, false,
                                  true, true, false, false};
  for (size_t i = 0; i < wire.size(); ++i) {
    EXPECT_EQ(filter.Feed(static_cast<unsigned char>(wire[i])), expected[i]) << "byte " << i;
    EXPECT_EQ(filter.InSequence(), open[i]) << "after byte " << i;
  }
}

TEST(KeyFilter, ResetMakesTheNextByteAKey) {
  KeyFilter filter;
  EXPECT_EQ(filter.Feed(27), -1);
  EXPECT_EQ(filter.Feed('['), -1);
  filter.Reset();
  EXPECT_FALSE(filter.InSequence());
  EXPECT_EQ(filter.Feed('A'), 'A');
  EXPECT_EQ(filter.Feed(27), -1);
  filter.Reset();
  EXPECT_EQ(filter.Feed('['), '[');
}

/// What the editor gets from a telnet client's bytes: both filters in turn.
std::string TelnetKeys(const std::string& wire, size_t chunk) {
  TelnetFilter telnet;
  KeyFilter keys;
  std::string out;
  for (size_t at = 0; at < wire.size(); at += chunk) {
    for (char c : wire.substr(at, chunk)) {
      const int t = telnet.Feed(static_cast<unsigned char>(c));
      if (t < 0) continue;
      const int k = keys.Feed(static_cast<unsigned char>(t));
      if (k >= 0) out += static_cast<char>(k);
    }
  }
  return out;
}

TEST(TelnetThenKeys, GiveTheEditorsKeys) {
  const Case cases[] = {
      {"negotiation, a cursor key, an answer, CR NUL",
       "\xff\xfd\x01\xff\xfb\x18\x1b[Ay\r\0"s, "y\r"},
      {"a telnet command inside a key sequence", "\x1b[\xff\xf1" "A" "b", "b"},
      {"DEL from the client is a backspace", "ab\x7f", "ab\b"},
      {"IAC IP inside a key sequence is Ctrl-C", "\x1b[1\xff\xf4", "\x03"},
      {"IAC BRK after ESC is Ctrl-C", "\x1b\xff\xf3", "\x03"},
      {"ESC then CR LF is one Enter", "\x1b\r\n", "\r"},
      {"escaped 255 passes both", "\xff\xff" "a", "\xff" "a"},
      {"ESC inside a sub-negotiation is not a key", "\xff\xfa\x18\x1b[\xff\xf0" "z", "z"},
      {"AYT between the bytes of a sequence", "\x1bO\xff\xf6P" "n", "n"},
  };
  for (const Case& c : cases)
    for (size_t chunk : {1, 2, 3, 64})
      EXPECT_EQ(TelnetKeys(c.wire, chunk), c.keys) << c.name << ", pieces of " << chunk;
}

}  // namespace
}  // namespace zarvo
