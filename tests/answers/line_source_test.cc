// SPDX-License-Identifier: MIT
// The sysop's block reader hands out the same lines as the door's own line
// reader, whatever the bytes and wherever the reads split them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <tuple>

#include "posix/files.h"
#include "pty_harness.h"
#include "answers/line_source.h"

namespace zarvo::answers {
namespace {

/// Every line the door's reader gives for the bytes.
std::vector<std::string> DoorLines(const std::string& bytes) {
  const int fd = memfd_create("door", MFD_CLOEXEC);
  EXPECT_TRUE(WriteAll(fd, bytes));
  // WriteAll leaves the offset at the end of the bytes. Without going back to the start the reader
  // would meet the end at once, and the sysop's lines would be compared with none.
  lseek(fd, 0, SEEK_SET);
  FdLineFile file(fd);
  std::vector<std::string> lines;
  for (;;) {
    std::string line;
    bool end = false, longer = false;
    EXPECT_TRUE(file.ReadLine(&line, &end, kLongestLine, &longer).ok);
    if (end) return lines;
    lines.push_back(line);
  }
}

// What one pass over the file gave: its lines as copies, and the source's word on whether the last
// one lacked its LF.
struct Read {
  std::vector<std::string> lines;
  bool unterminated = false;
};

Read SysopLines(const test::ScratchDir& dir, const std::string& bytes, size_t block) {
  dir.Write("lines", bytes);
  LineSource source(dir.path() + "/lines", "test file", block);
  std::string error;
  EXPECT_TRUE(source.Open(&error)) << error;
  Read read;
  std::string_view line;
  // An error breaks out after failing the check, so that a source which keeps answering kError
  // can't hold the loop. The number is compared before the line is stored, hence size() + 1: the
  // first line is 1.
  for (LineSource::Result r; (r = source.Next(&line, &error)) != LineSource::kEnd;) {
    EXPECT_EQ(r, LineSource::kLine) << error;
    if (r != LineSource::kLine) break;
    EXPECT_EQ(source.lineNumber(), read.lines.size() + 1);
    read.lines.emplace_back(line);
  }
  read.unterminated = source.lastLineUnterminated();
  return read;
}

TEST(LineSource, GivesTheDoorReadersLines) {
  // The door reads 64 KiB at a time: these put a CR as the last byte of its
  // first block, once before the LF and once inside a line.
  const std::string toBlockEnd = "x\n" + std::string(65533, 'a');
  // toBlockEnd is 2 + 65533 = 65535 bytes, so the CR after it is byte 65536 and the LF or 'b' that
  // decides its meaning opens the next block. The case built of kLongestLine shows that a line of
  // exactly that length passes, with a line end and without one.
  const std::string cases[] = {
      "",
      "\n",
      "\r\n",
      "\r",
      "one",
      "one\r\ntwo\r\n",
      "one\ntwo",
      "one\r\ntwo\r",
      "\n\n\r\n\r\n",
      "a\rb\r\n",
      "a\r\rb\r\r\n",
      " \r\n" + std::string(80, '-') + "\r\nCALLER ONE 12-23-2026 20:15:00\r\n1.  ",
      toBlockEnd + "\r\nb",
      toBlockEnd + "\rb\r\n",
      toBlockEnd + "\r",
      std::string(kLongestLine, 'a') + "\r\n" + std::string(kLongestLine, 'b'),
      "\xff\xb0\x01\x1b[0m\r\n\x1a",
  };
  test::ScratchDir dir;
  for (const std::string& bytes : cases) {
    const std::vector<std::string> door = DoorLines(bytes);
    // Reads of one byte part every CR from its LF; 2, 3 and 7 move the cuts to other places in the
    // same lines.
    for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, LineSource::kBlock}) {
      const Read read = SysopLines(dir, bytes, block);
      // Compared whole, reported short: some lines are 64 KiB long.
      EXPECT_TRUE(read.lines == door) << bytes.size() << " bytes, reads of " << block << ": "
                                      << read.lines.size() << " lines, the door's "
                                      << door.size();
      // A CR at the very end doesn't terminate a line: "one\r\ntwo\r" counts as unterminated,
      // while an empty file does not.
      EXPECT_EQ(read.unterminated, !bytes.empty() && bytes.back() != '\n')
          << bytes.size() << " bytes, reads of " << block;
    }
  }
}

TEST(LineSource, RefusesANulByteOrAnEndlessLineAtItsLine) {
  struct Case {
    std::string bytes;
    size_t linesBefore;
    std::string message;
  };
  const Case cases[] = {
      {std::string("one\r\ntw\0o\r\nthree\r\n", 18), 1, " line 2 holds a NUL byte: a binary file, no test file"},
      {std::string(kLongestLine, 'a') + "\r\n" + std::string(kLongestLine + 1, 'b') + "\r\n", 1,
       " line 2 is longer than 65536 bytes: this is no test file"},
      {"x\n" + std::string(kLongestLine + 1, 'b'), 1,
       " line 2 is longer than 65536 bytes: this is no test file"},
  };
  test::ScratchDir dir;
  for (const Case& c : cases) {
    // With reads of 5 bytes the first one ends exactly after "one\r\n", and the NUL comes in with
    // the second; an overlong line is gathered from thousands of reads.
    for (size_t block : {size_t{5}, LineSource::kBlock}) {
      dir.Write("lines", c.bytes);
      LineSource source(dir.path() + "/lines", "test file", block);
      std::string error;
      ASSERT_TRUE(source.Open(&error)) << error;
      std::string_view line;
      size_t lines = 0;
      LineSource::Result r;
      while ((r = source.Next(&line, &error)) == LineSource::kLine) ++lines;
      EXPECT_EQ(r, LineSource::kError);
      EXPECT_EQ(lines, c.linesBefore);
      EXPECT_EQ(error, dir.path() + "/lines" + c.message);
    }
  }
}

TEST(LineSource, ToleratingHandsOutOddLinesAndReadsOn) {
  constexpr size_t kLongest = 100;
  struct Case {
    std::string bytes;
    // Per line: its text, and whether it held a NUL or was cut.
    std::vector<std::tuple<std::string, bool, bool>> lines;
  };
  const std::string head(kLongest, 'h');
  // The first text is 5 + 6 + 3 + 5 = 19 bytes. In the third, the 5000 NULs lie past the cut at
  // 100, so that line is reported as cut but not as holding a NUL. The last has no LF after its
  // cut line, which still comes out once before the end.
  const Case cases[] = {
      {std::string("one\r\ntw\0o\r\n\0\r\nthree", 19),
       {{"one", false, false}, {std::string("tw\0o", 4), true, false}, {std::string(1, '\0'), true, false},
        {"three", false, false}}},
      // Cut inside the buffer, and cut with the rest read later.
      {head + "tail\r\nnext\r\n", {{head, false, true}, {"next", false, false}}},
      {head + std::string(100000, 't') + "\r\nnext\r\n" + head + std::string(5000, '\0') + "\nlast",
       {{head, false, true}, {"next", false, false}, {head, false, true}, {"last", false, false}}},
      {"a\n" + head + std::string(100000, 't'), {{"a", false, false}, {head, false, true}}},
  };
  test::ScratchDir dir;
  for (const Case& c : cases) {
    for (size_t block : {size_t{7}, size_t{64}, LineSource::kBlock}) {
      dir.Write("lines", c.bytes);
      LineSource source(dir.path() + "/lines", "test file", block);
      // This one call makes the difference from the strict reader above: a NUL or too long a line
      // now comes out as kLine with a flag.
      source.Tolerate(kLongest);
      std::string error;
      ASSERT_TRUE(source.Open(&error)) << error;
      std::vector<std::tuple<std::string, bool, bool>> lines;
      std::string_view line;
      LineSource::Result r;
      while ((r = source.Next(&line, &error)) == LineSource::kLine) {
        lines.emplace_back(std::string(line), source.lastLineHasNul(), source.lastLineCut());
        // The line is already stored here, so size() is its number. The dropped rest of a cut line
        // must not count as a line of its own.
        EXPECT_EQ(source.lineNumber(), lines.size());
      }
      EXPECT_EQ(r, LineSource::kEnd) << error;
      EXPECT_TRUE(lines == c.lines) << c.bytes.size() << " bytes, reads of " << block << ": "
                                    << lines.size() << " lines";
    }
  }
}

TEST(LineSource, KeptBytesSurviveTheReadsThatFollow) {
  test::ScratchDir dir;
  std::string bytes;
  // The lines are 8, 9 or 10 bytes with their ends, 80 + 810 + 1000 = 1890 in all, so reads of 16
  // bytes need more than a hundred rounds after the first line is kept.
  for (int i = 0; i < 200; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  dir.Write("lines", bytes);
  LineSource source(dir.path() + "/lines", "test file", 16);
  std::string error;
  ASSERT_TRUE(source.Open(&error));
  std::string_view line;
  ASSERT_EQ(source.Next(&line, &error), LineSource::kLine);
  const uint64_t first = source.lineOffset();
  source.Keep(first);
  // Offsets and lengths are noted instead of the views themselves, and looked up through View once
  // all reading is done.
  std::vector<std::pair<uint64_t, size_t>> spans = {{first, line.size()}};
  while (source.Next(&line, &error) == LineSource::kLine)
    spans.emplace_back(source.lineOffset(), line.size());
  // The loop above also stops on an error; the count shows that it reached the end of the file.
  ASSERT_EQ(spans.size(), 200u);
  for (size_t i = 0; i < spans.size(); ++i)
    EXPECT_EQ(source.View(spans[i].first, spans[i].second), "line " + std::to_string(i));
}

}  // namespace
}  // namespace zarvo::answers
