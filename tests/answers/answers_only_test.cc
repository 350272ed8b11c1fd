// SPDX-License-Identifier: MIT
// A pairer that keeps answers only pairs every block as the full one does:
// the same entries, accepted answers, completeness, fit, and a block is
// flagged exactly when the full pairer has words for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_harness.h"
#include "answers/answer_pairing.h"
#include "answers/answer_reader.h"

namespace zarvo::answers {
namespace {

std::string Header(const std::string& first, const std::string& stamp) {
  return first + "\r\n" + std::string(80, '-') + "\r\nA " + stamp + "\r\n";
}

TEST(AnswersOnlyPairer, PairsAndFlagsAsTheFullPairer) {
  test::ScratchDir dir;
  dir.Write("ZARVO.QUE", " Modem?\r\n!Y N\r\n@end of modem question\r\n Speed?\r\n:300 1200\r\n"
                         " Name?\r\n:\r\n About it.\r\nE\r\n");
  const std::string blocks[] = {
      "stray line before any header\r\n",
      // complete, with rejected attempts
      "1.     maybe\r\n    q\r\n    y\r\nend of modem question \r\n2.     9600\r\n    300\r\n"
      "3.     \r\n4.     one \r\n    two\r\n    \r\n",
      // /NONUM /NOINDENT, complete
      "N\r\nend of modem question \r\n1200\r\nBob\r\nfine\r\n\r\n",
      // an empty answer to a required question
      "1.     \r\n",
      // ends inside a question, inside an essay, early
      "1.     maybe\r\n",
      "1.     y\r\nend of modem question \r\n2.     300\r\n3.     x\r\n4.     no end\r\n",
      "1.     y\r\nend of modem question \r\n",
      // no answer lines; lines that fit nothing; lines after the last entry
      "",
      "something else\r\n",
      "1.     y\r\nend of modem question \r\n2.     300\r\n3.     x\r\n4.     \r\nafter\r\n",
      // a note that does not match
      "1.     n\r\nend of modem question\r\n2.     300\r\n",
  };
  std::string file;
  for (size_t i = 0; i < std::size(blocks); ++i) {
    if (i > 0) file += Header(" ", "01-0" + std::to_string(i % 9 + 1) + "-2026 10:00:00");
    file += blocks[i];
  }
  // a number prefix completed by the next header, then one left at the end
  file += Header(" ", "02-01-2026 10:00:00") + "1.     y\r\nend of modem question \r\n";
  file += Header("2.  ", "02-02-2026 10:00:00") + "1.     n\r\nend of modem question \r\n3. ";
  dir.Write("ZARVO.ANS", file);
  Script script;
  const Status read = ReadScript(dir.path() + "/ZARVO.QUE", &script);
  ASSERT_TRUE(read.ok) << read.message;
  std::string error;
  BlockPairer full(script), answersOnly(script, BlockPairer::kAnswersOnly);
  AnswerReader reader(dir.path() + "/ZARVO.ANS");
  ASSERT_TRUE(reader.Open(&error)) << error;
  AnswerBlock block;
  size_t count = 0, flagged = 0;
  while (reader.Next(&block, &error) == AnswerReader::kBlock) {
    SCOPED_TRACE("block at line " + std::to_string(block.headerLine));
    ++count;
    const PairedBlock a = full.Pair(block);
    std::vector<PairedEntry> fullEntries(a.entries.begin(), a.entries.end());
    const PairedBlock b = answersOnly.Pair(block);
    EXPECT_EQ(a.flagged, !a.flags.empty());
    EXPECT_EQ(b.flagged, a.flagged);
    EXPECT_TRUE(b.flags.empty());
    EXPECT_TRUE(b.unpaired.empty());
    EXPECT_EQ(b.complete, a.complete);
    EXPECT_EQ(b.fits, a.fits);
    EXPECT_EQ(b.numbered, a.numbered);
    EXPECT_EQ(b.indented, a.indented);
    ASSERT_EQ(b.entries.size(), fullEntries.size());
    for (size_t i = 0; i < fullEntries.size(); ++i) {
      const PairedEntry& want = fullEntries[i];
      const PairedEntry& got = b.entries[i];
      EXPECT_EQ(got.item, want.item);
      EXPECT_EQ(got.lineNumber, want.lineNumber);
      EXPECT_EQ(got.accepted, want.accepted);
      EXPECT_TRUE(got.attempts.empty());
      if (want.item->kind != ScriptLineKind::kEssay && !want.attempts.empty()) {
        EXPECT_EQ(got.answer, want.attempts.back());
      }
    }
    if (a.flagged) ++flagged;
  }
  EXPECT_EQ(count, std::size(blocks) + 2);
  // All but the two complete runs.
  EXPECT_EQ(flagged, count - 2);
}

}  // namespace
}  // namespace zarvo::answers
