// SPDX-License-Identifier: MIT
// Input at the edges: binary bytes, very long lines, missing or odd line
// ends in the drop file, the script and the register, and a caller who never
// presses Enter. Each is handled by the door's rules, in bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "door_fixture.h"
#include "pty_harness.h"
#include "posix/files.h"

namespace zarvo::test {
namespace {

constexpr size_t kMiB = 1 << 20;

std::string AllBytesBut(char left_out) {
  std::string s;
  for (int c = 0; c < 256; ++c)
    if (c != left_out && c != '\r') s += static_cast<char>(c);
  return s;
}

std::string Drop(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const auto& l : lines) out += l + end;
  return out;
}

std::vector<std::string> DropLines(const std::string& name, const std::string& minutes) {
  return {"1", name, "CITY", "555-0100", "2400", "1", minutes, "10", "0", "FALSE",
          "0", "0",  "0",    "0",        "0",    "0"};
}

TEST(BadInput, DropFiles) {
  const std::string binary = AllBytesBut('\n');
  const std::string wide(10000, 'w');
  std::vector<std::string> wideLines(16, wide);
  wideLines[1] = std::string(10000, 'N');
  wideLines[4] = "2400";
  wideLines[6] = std::string(9999, ' ') + "5";
  const size_t lfOnlySize = Drop(DropLines("CALLER ONE", "45"), "\n").size();
  const struct {
    const char* name;
    std::string bytes;
    int status;
    std::string userName;  // when it is read
    std::string report;    // when it is not
  } cases[] = {
      {"binary bytes", Drop(DropLines(binary, "45")), 0, binary, ""},
      {"10,000-character lines", Drop(wideLines), 0, std::string(10000, 'N'), ""},
      {"10,000 digits of minutes", Drop(DropLines("CALLER ONE", std::string(10000, '9'))), 1,
       "", "SFDOORS.DAT: the logon time on line 7 is out of range"},
      {"no line end at all", Drop(DropLines("CALLER ONE", "45"), " "), 1, "",
       "SFDOORS.DAT has only 1 lines; 16 are needed"},
      {"CR-only line ends", Drop(DropLines("CALLER ONE", "45"), "\r"), 0, "CALLER ONE", ""},
      {"CR-only line ends, a byte-order mark first",
       "\xEF\xBB\xBF" + Drop(DropLines("CALLER ONE", "45"), "\r"), 0, "CALLER ONE", ""},
      {"LF line ends, none after the last",
       Drop(DropLines("CALLER ONE", "45"), "\n").substr(0, lfOnlySize - 1),
       0, "CALLER ONE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    f.sim.files["SFDOORS.DAT"] = c.bytes;
    EXPECT_EQ(f.Run(), c.status);
    EXPECT_EQ(f.sim.report, c.report);
    if (c.status == 0) {
      EXPECT_TRUE(f.sim.Local().starts_with(c.userName + " is answering a Zarvo Questionaire\r\n"));
      EXPECT_TRUE(f.sim.files["zarvo.dat"].ends_with(c.userName + "\r\n"));
    } else {
      EXPECT_EQ(f.sim.Remote(), "");
      EXPECT_EQ(f.sim.transcript.size(), 0u);
    }
  }
  // A deadline from 9,999 spaces and a 5 is five minutes on.
  DoorFixture f;
  f.sim.files["SFDOORS.DAT"] = Drop(wideLines);
  f.sim.files["ZARVO.QUE"] = "T\r\n";
  EXPECT_EQ(f.Run(), 0);
  EXPECT_NE(f.sim.Remote().find("Time left for ZARVO execution: 5  minutes\r\n"), std::string::npos);
}

TEST(BadInput, ScriptLinesOfAMebibyteAndNulBytes) {
  const std::string big(kMiB, 'a');
  const std::string withNul("A\0B\0C", 5);
  DoorFixture f;
  f.Script({"x" + big, withNul, std::string("\0hidden type", 12), "!Y " + std::string(kMiB, 'N'),
            "@" + big + std::string("\0", 1)});
  f.sim.maxAnswerBytes = 4 * kMiB;  // a note of a mebibyte is this test's, not a caller's
  f.sim.Type("y\r");
  EXPECT_EQ(f.Run(), 0);
  const std::string remote = f.sim.Remote();
  EXPECT_NE(remote.find(kCtrlCNotice + big + "\r\n" + std::string("\0B\0C\r\n", 6) +
                        "hidden type\r\ny\r\n"),
            std::string::npos);
  EXPECT_EQ(remote.find("Invalid Response"), std::string::npos);
  EXPECT_EQ(f.sim.files["ZARVO.ANS"], CallerHeader("CALLER ONE", "05-17-2026", "10:00:00") +
                                          "1.     y\r\n" + big + std::string("\0 \r\n", 4));
  EXPECT_EQ(f.sim.files["zarvo.dat"], "05-17-202610:00:00CALLER ONE\r\n");
}

TEST(BadInput, RegistersWithLongBinaryAndOddlyEndedLines) {
  const std::string me = "CALLER ONE";
  const std::string record = "03-07-202614:05:09" + me;
  const std::string today = "05-17-202608:00:00" + me;
  const struct {
    const char* name;
    std::string reg;
    const char* tail;
    std::string refusal;  // empty: the caller goes on and is recorded
  } cases[] = {
      {"a mebibyte line first", std::string(kMiB, 'x') + "\r\n" + record + "\r\n", "/O",
       "You have already answered this questionaire on 03-07-2026..."},
      {"a mebibyte name part starting with the name", record + std::string(kMiB, ' ') + "\r\n",
       "/O", ""},
      {"a NUL after the name", record + std::string("\0\r\n", 3), "/O", ""},
      {"CR-only ends make one line", record + "\r" + record + "\r", "/O", ""},
      {"NUL bytes and binary lines before today's record",
       std::string(100, '\0') + "\n" + AllBytesBut('\n') + "\n" + today + "\n", "/D",
       "You have already answered this questionaire today"},
      {"lines shorter than a record, no end on the last", "\r\n\r\nshort\r\n" + today, "/D",
       "You have already answered this questionaire today"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    f.sim.files["zarvo.dat"] = c.reg;
    EXPECT_EQ(f.Run(c.tail), 0);
    if (c.refusal.empty()) {
      EXPECT_EQ(f.sim.files["zarvo.dat"], c.reg + "05-17-202610:00:00CALLER ONE\r\n");
    } else {
      EXPECT_NE(f.sim.Local().find(c.refusal + "\r\n"), std::string::npos);
      EXPECT_EQ(f.sim.files["zarvo.dat"], c.reg);
    }
  }
}

TEST(BadInput, EssayRowWithoutSpaceStopsAt255Characters) {
  DoorFixture f;
  f.Script({"E"});
  f.sim.Type(std::string(kMiB, 'x') + "\r\r");
  EXPECT_EQ(f.Run(), 0);
  EXPECT_EQ(f.sim.files["ZARVO.ANS"], CallerHeader("CALLER ONE", "05-17-2026", "10:00:00") +
                                          "1.     " + std::string(255, 'x') + "\r\n    \r\n");
  // The row end at 80 shows once; nothing after the 255th character echoes.
  const std::string echo = std::string(80, 'x') + " \r\n" + std::string(175, 'x') + "\r\n\r\n";
  EXPECT_NE(f.sim.Remote().find(kCtrlCNotice + echo + kReturn), std::string::npos);
  EXPECT_NE(f.sim.Local().find(kOpenedNotices + echo + kReturn), std::string::npos);
}

TEST(BadInput, EssayOfManyWordsWrapsEveryRow) {
  DoorFixture f;
  f.Script({"E"});
  std::string words;
  while (words.size() < 64 * 1024) words += "word" + std::to_string(words.size() % 97) + " ";
  f.sim.Type(words + "\r\r");
  EXPECT_EQ(f.Run(), 0);
  const std::string answers = f.sim.files["ZARVO.ANS"];
  std::string text;  // the rows joined again, indent and number removed
  size_t rows = 0;
  const size_t bodyStart = CallerHeader("CALLER ONE", "05-17-2026", "10:00:00").size() + 3;
  for (size_t start = bodyStart, end; (end = answers.find("\r\n", start)) != std::string::npos;
       start = end + 2, ++rows) {
    const std::string row = answers.substr(start + 4, end - start - 4);
    EXPECT_LE(row.size(), 80u);
    text += row;
  }
  EXPECT_GT(rows, words.size() / 80);
  EXPECT_EQ(text, words);
}

/// Runs `body` in a child process and returns how far its peak resident size
/// grew, in KiB, or -1 when the body failed.
long PeakGrowthKiB(const std::function<bool()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    const bool ok = body();
    getrusage(RUSAGE_SELF, &after);
    const long grown = after.ru_maxrss - before.ru_maxrss;
    _exit(ok ? static_cast<int>(std::min(grown / 1024, 250L)) : 255);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status) * 1024L;
}

/// A simulated node whose named file is a real one, read through the
/// door's own line reader.
class DiskFilePlatform : public SimPlatform {
 public:
  std::string diskName, diskPath;
  Status OpenForReading(const std::string& name, std::unique_ptr<LineFile>* file) override {
    if (name == diskName) return OpenLineFile(diskPath, file);
    return SimPlatform::OpenForReading(name, file);
  }
};

TEST(BadInput, LinesOfHundredsOfMebibytesAreReadInBoundedMemory) {
  constexpr off_t kSize = 256 * kMiB;
  ScratchDir dir;
  const std::string path = dir.path() + "/huge";
  const std::string tailRecord = "\n03-07-202614:05:09CALLER ONE\r\n";
  {
    // A hole of NUL bytes without a line end, and a record after it.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, tailRecord.data(), tailRecord.size(), kSize),
              static_cast<ssize_t>(tailRecord.size()));
    close(fd);
  }
  const struct {
    const char* name;
    std::string file;
    const char* tail;
    std::function<bool(const DiskFilePlatform&, int)> outcome;
  } cases[] = {
      {"drop file", "SFDOORS.DAT", "",
       [](const DiskFilePlatform& sim, int status) {
         return status == kExitFailure &&
                sim.report == "SFDOORS.DAT line 1: longer than 65536 bytes";
       }},
      {"register", "zarvo.dat", "/O",
       [](const DiskFilePlatform& sim, int status) {
         return status == 0 &&
                sim.Local().find("answered this questionaire on 03-07-2026...") != std::string::npos;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long grown = PeakGrowthKiB([&] {
      DiskFilePlatform sim;
      sim.files["SFDOORS.DAT"] = DropFile("CALLER ONE", "2400", "1", "45", "FALSE");
      sim.files["ZARVO.QUE"] = "";
      sim.diskName = c.file;
      sim.diskPath = path;
      const int status = RunDoor(sim, c.tail);
      return c.outcome(sim, status);
    });
    ASSERT_GE(grown, 0) << "wrong outcome";
    EXPECT_LT(grown, 32 * 1024) << "KiB for a line of " << kSize / kMiB << " MiB";
  }
}

}  // namespace
}  // namespace zarvo::test

namespace zarvo::test {
namespace {

TEST(BadInput, AFileOfTheDoorsOwnIsReadNoFurtherThanItsSizeAtOpen) {
  // Another writer appending as the door reads (a runaway node, a `yes`
  // into the register) does not keep the read going.
  ScratchDir dir;
  dir.Write("zarvo.dat", "one\r\ntwo\r\n");
  const std::string path = dir.path() + "/zarvo.dat";
  for (bool regularOnly : {true, false}) {
    SCOPED_TRACE(regularOnly ? "bounded" : "to its end");
    std::unique_ptr<LineFile> file;
    ASSERT_TRUE(OpenLineFile(path, &file, regularOnly).ok);
    const int more = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(more, 0);
    ASSERT_EQ(write(more, "three\r\n", 7), 7);
    close(more);
    std::vector<std::string> lines;
    for (;;) {
      std::string line;
      bool end = false;
      ASSERT_TRUE(file->ReadLine(&line, &end, 100, nullptr).ok);
      if (end) break;
      lines.push_back(line);
    }
    const std::vector<std::string> atOpen = {"one", "two"};
    EXPECT_EQ(lines.size(), regularOnly ? 2u : 3u);
    EXPECT_TRUE(std::equal(atOpen.begin(), atOpen.end(), lines.begin()));
    dir.Write("zarvo.dat", "one\r\ntwo\r\n");
  }
}

}  // namespace
}  // namespace zarvo::test
