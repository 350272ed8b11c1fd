// SPDX-License-Identifier: MIT
// Answer files read in pieces on several threads against the same files
// read whole on one: random files of several nodes, blocks cut anywhere,
// stray lines, odd lines and blocks out of time order give the same bytes
// on both outputs and the same exit status, for every output.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sysop/answer_pieces.h"
#include "sysop/answers_command.h"

namespace zarvo::sysop {
namespace {

constexpr const char* kScript =
    " Do you own a modem? (Y N)\r\n!Y N\r\n@end of modem question\r\n"
    " What speed is it?\r\n:300 1200 2400 9600\r\n Tell us about your system.\r\nE\r\n";

class Dir {
 public:
  Dir() {
    char name[] = "/tmp/zarvo-pieces-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~Dir() {
    if (std::system(("rm -rf '" + path_ + "'").c_str()) != 0) std::perror(path_.c_str());
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::string path_;
};

/// Answer files as several nodes write them, with what goes wrong in them.
class Files {
 public:
  explicit Files(unsigned seed) : random_(seed) {}
  size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  /// A node's file of about `blocks` blocks from `start` (seconds of 2026),
  /// out of time order now and then when `disorder`.
  std::string File(size_t blocks, long start, bool disorder) {
    std::string text;
    if (Below(4) == 0) text += "left over from an old script\r\n";
    long when = start;
    for (size_t b = 0; b < blocks; ++b) {
      when += static_cast<long>(Below(90));
      long shown = when;
      if (disorder && Below(8) == 0) shown -= static_cast<long>(Below(4000));
      text += Header(shown);
      Body(&text);
    }
    return text;
  }

 private:
  std::string Header(long seconds) {
    // The header's first line completes a run that ended at a number.
    std::string first = Below(20) == 0 ? std::to_string(1 + Below(3)) + ".  " : " ";
    const long day = seconds / 86400, minute = seconds / 60 % 1440;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02ld-%02ld-2026 %02ld:%02ld:%02ld", day / 28 % 12 + 1,
                  day % 28 + 1, minute / 60, minute % 60, seconds % 60);
    static const char* const kNames[] = {"ANN LEE", "BOB", "CARL X", "DORA", "\x8e" "DE"};
    return first + "\r\n" + std::string(80, '-') + "\r\n" + kNames[Below(5)] + " " + stamp + "\r\n";
  }

  void Body(std::string* text) {
    const bool numbered = Below(6) != 0, indented = Below(6) != 0;
    auto answer = [&](int number, const std::string& typed, bool first) {
      std::string line = first && numbered ? std::to_string(number) + ". " : "";
      if (indented) line += first && numbered ? "    " : "    ";
      *text += line + typed + "\r\n";
    };
    const size_t stop = Below(10);  // some runs end early
    if (Below(3) == 0) answer(1, "maybe", true), answer(1, Below(2) ? "n" : "y", false);
    else answer(1, Below(2) ? "y" : "N", true);
    if (stop == 0) return;
    *text += "end of modem question \r\n";
    static const char* const kSpeeds[] = {"300", "1200", "2400", "9600", " 9600 "};
    answer(2, kSpeeds[Below(5)], true);
    if (stop == 1) return;
    answer(3, "My system is a 286 with a 40 megabyte disk and a modem on COM1 and it ", true);
    for (size_t i = Below(4); i > 0; --i) answer(3, Odd(), false);
    // An essay left open: the header after it may be typed text.
    if (stop == 2) return;
    answer(3, "", false);
    if (Below(12) == 0) *text += "a stray line that fits nothing\r\n";
  }

  /// An essay's line, now and then one the reader has words for.
  std::string Odd() {
    switch (Below(14)) {
      case 0: return std::string("a NUL\0here", 10);
      case 1: return " ";
      case 2: return std::string(80, '-');
      case 3: return "tab\there, and a quote \" and a comma ,";
      default: return "runs all night.";
    }
  }

  std::mt19937 random_;
};

struct Printed {
  int status;
  std::string out, err;
};

Printed Answers(AnswersOptions o, unsigned jobs, size_t* pieces = nullptr) {
  o.jobs = jobs;
  o.pieceBytes = 2048;
  o.piecesFrom = 0;
  o.piecesRead = pieces;
  std::ostringstream out, err;
  const int status = RunAnswers(o, out, err);
  return {status, out.str(), err.str()};
}

TEST(Pieces, ThreadsWriteWhatOneThreadWrites) {
  Dir dir;
  const std::string script = dir.Write("ZARVO.QUE", kScript);
  struct Case {
    const char* what;
    size_t nodes;
    bool disorder;
  };
  const Case cases[] = {
      {"one node in time order", 1, false},
      {"one node out of time order now and then", 1, true},
      {"three nodes merged", 3, false},
      {"two nodes merged, out of order now and then", 2, true},
  };
  for (unsigned seed = 1; seed <= 6; ++seed) {
    for (const Case& c : cases) {
      Files files(seed);
      AnswersOptions o;
      o.script = script;
      for (size_t n = 0; n < c.nodes; ++n)
        o.files.push_back(dir.Write("ZARVO" + std::to_string(n) + ".ANS",
                                    files.File(150 + files.Below(150), static_cast<long>(files.Below(5000)),
                                               c.disorder)));
      for (const char* format : {"listing", "summary", "csv", "json", "html"}) {
        for (int filter = 0; filter < 2; ++filter) {
          o.output = format;
          o.user = filter ? std::optional<std::string>("bob") : std::nullopt;
          const Printed whole = Answers(o, 1);
          size_t pieces = 0;
          const Printed threaded = Answers(o, 4, &pieces);
          SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed) + ", " + format +
                       (filter ? ", --user" : ""));
          EXPECT_EQ(threaded.status, whole.status);
          EXPECT_EQ(threaded.out, whole.out);
          EXPECT_EQ(threaded.err, whole.err);
          // Files in time order are read in many pieces; the others from
          // where their order breaks on one thread.
          if (!c.disorder) {
            EXPECT_GT(pieces, 10u);
          }
        }
      }
    }
  }
}

TEST(Pieces, UnreadableFileStillSaysSoWithThreads) {
  Dir dir;
  AnswersOptions o;
  o.script = dir.Write("ZARVO.QUE", kScript);
  o.files = {dir.Write("A.ANS", Files(3).File(200, 0, false)), "/nonexistent/B.ANS"};
  const Printed whole = Answers(o, 1), threaded = Answers(o, 4);
  EXPECT_EQ(whole.status, 2);
  EXPECT_EQ(threaded.status, whole.status);
  EXPECT_EQ(threaded.out, whole.out);
  EXPECT_EQ(threaded.err, whole.err);
}

TEST(Pieces, CutsFallAtHeadersWithTheirLineNumbers) {
  Dir dir;
  const std::string text = Files(7).File(400, 0, false);
  const std::string path = dir.Write("A.ANS", text);
  PiecePlan plan;
  ASSERT_TRUE(PlanPieces({path}, 4096, 0, 3, &plan));
  ASSERT_GT(plan.keys.size(), 5u);
  for (size_t k = 0; k < plan.keys.size(); ++k) {
    const FileCut& cut = plan.cuts[k][0];
    ASSERT_FALSE(cut.atEnd);
    // A header's first line (a number a run ended at before it, now and
    // then) and its rule; the number of lines before it.
    ASSERT_TRUE(cut.offset == 0 || text[cut.offset - 1] == '\n') << k;
    const size_t end = text.find("\r\n", cut.offset);
    const std::string first = text.substr(cut.offset, end - cut.offset);
    EXPECT_TRUE(first == " " || (first.size() == 4 && first.substr(1) == ".  ")) << first;
    EXPECT_EQ(text.substr(end + 2, 82), std::string(80, '-') + "\r\n") << k;
    EXPECT_EQ(cut.line, 1 + CountLineEnds(text.data(), cut.offset)) << k;
    ASSERT_TRUE(cut.hasLead);
    EXPECT_LT(cut.leadOffset, cut.offset);
    EXPECT_EQ(cut.leadLine, 1 + CountLineEnds(text.data(), cut.leadOffset)) << k;
  }
}

TEST(Pieces, LineEndsCountedAtEveryPlace) {
  for (size_t size = 0; size < 70; ++size) {
    EXPECT_EQ(CountLineEnds(std::string(size, '\n').data(), size), size);
    for (size_t at = 0; at < size; ++at) {
      std::string text(size, 'x');
      text[at] = '\n';
      EXPECT_EQ(CountLineEnds(text.data(), size), 1u);
    }
  }
}

}  // namespace
}  // namespace zarvo::sysop
