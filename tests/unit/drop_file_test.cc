// SPDX-License-Identifier: MIT
// SFDOORS.DAT: the first 16 lines, five of them kept, and the deadline.
#include <gtest/gtest.h>

#include "dropfile/drop_file.h"
#include "host_drop_samples.h"
#include "sim_platform.h"

namespace zarvo::test {
namespace {

TEST(ParseMinutes, TakesTheDecimalNumberAtTheStartOfTheLine) {
  const struct {
    const char* line;
    double minutes;
  } cases[] = {
      {"45", 45},      {"  45", 45},     {"2.5", 2.5},   {"-5", -5},     {"+7", 7},
      {"12abc", 12},   {"3.5.1", 3.5},   {"1e3", 1},     {".5", 0.5},    {"5.", 5},
      {"", 0},         {"abc", 0},       {"-", 0},       {".", 0},       {" - 5", 0},
      {"\t5", 0},      {"0", 0},         {"007", 7},     {"1 2", 1},
      {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000001", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseMinutes(c.line), c.minutes) << c.line;
}

TEST(ComputeDeadline, AddsTheMinutesToTheStartAndRounds) {
  EXPECT_EQ(ComputeDeadline(36000, 45), 38700);
  EXPECT_EQ(ComputeDeadline(36000, 2.5), 36150);
  EXPECT_EQ(ComputeDeadline(36000, -5), 35700);
  EXPECT_EQ(ComputeDeadline(86100, 30), 87900);  // past midnight, not wrapped
  EXPECT_EQ(ComputeDeadline(36000, 0.01), 36001);  // 0.6 s rounds up
  EXPECT_EQ(ComputeDeadline(36000, 35791394), std::nullopt);  // beyond 32 bits
  EXPECT_EQ(ComputeDeadline(36000, -35791394), -2147447640);  // still fits
  EXPECT_EQ(ComputeDeadline(36000, -35800000), std::nullopt);
  EXPECT_EQ(ComputeDeadline(36000, ParseMinutes(std::string(400, '9'))), std::nullopt);
}

TEST(ReadDropFile, KeepsLinesTwoFiveSixTenByteForByte) {
  SimPlatform sim;
  sim.files["SFDOORS.DAT"] =
      CrLf({"node", " Mixed Case  ", "x", "x", "0 ", "2", "10", "x", "x", "True", "", "", "", "", "",
            "", "line 17 is never read"});
  DropInfo info;
  Status s = ReadDropFile(sim, 1000, &info);
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_EQ(info.userName, " Mixed Case  ");
  EXPECT_EQ(info.baudText, "0 ");
  EXPECT_EQ(info.portText, "2");
  EXPECT_EQ(info.graphicsFlag, "True");
  EXPECT_EQ(info.deadline, 1600);
}

TEST(ReadDropFile, AcceptsLfLineEndsAndALastLineWithoutOne) {
  SimPlatform sim;
  std::string lf;
  for (int i = 1; i <= 16; ++i) lf += i == 2 ? "NAME\n" : "7\n";
  lf.pop_back();  // line 16 ends at the end of the file
  sim.files["SFDOORS.DAT"] = lf;
  DropInfo info;
  Status s = ReadDropFile(sim, 0, &info);
  ASSERT_TRUE(s.ok) << s.message;
  EXPECT_EQ(info.userName, "NAME");
  EXPECT_EQ(info.deadline, 420);
}

TEST(ReadDropFile, EveryFormatTakesAByteOrderMarkAndCrOnlyLineEnds) {
  // As an editor saves a file by hand: a UTF-8 mark first, CR alone at the
  // end of each line. Each reads as the CR LF file does.
  const struct {
    const char* name;
    Lines lines;
  } files[] = {
      {"SFDOORS.DAT", {"x", "JANE DOE", "", "", "2400", "1", "45", "", "", "TRUE", "", "", "", "", "", "x"}},
      {"DOOR32.SYS", Door32({{1, "0"}})},
      {"DOOR.SYS", DoorSys({{1, "COM0:"}})},
      {"DORINFO1.DEF", DorInfo({{4, "COM0"}})},
  };
  auto join = [](const Lines& lines, const std::string& end) {
    std::string out;
    for (const std::string& line : lines) out += line + end;
    return out;
  };
  for (const auto& f : files) {
    DropInfo expected;
    {
      SimPlatform sim;
      sim.files[f.name] = join(f.lines, "\r\n");
      if (std::string(f.name) != "SFDOORS.DAT") sim.dropFilePath = f.name;
      ASSERT_TRUE(ReadDropFile(sim, 1000, &expected).ok) << f.name;
    }
    for (const std::string& bytes :
         {join(f.lines, "\r"), "\xEF\xBB\xBF" + join(f.lines, "\r"), "\xEF\xBB\xBF" + join(f.lines, "\r\n"),
          join(f.lines, "\r").substr(0, join(f.lines, "\r").size() - 1)}) {
      SimPlatform sim;
      sim.files[f.name] = bytes;
      if (std::string(f.name) != "SFDOORS.DAT") sim.dropFilePath = f.name;
      DropInfo info;
      const Status s = ReadDropFile(sim, 1000, &info);
      ASSERT_TRUE(s.ok) << f.name << ": " << s.message;
      EXPECT_EQ(info.userName, expected.userName) << f.name;
      EXPECT_EQ(info.deadline, expected.deadline) << f.name;
      EXPECT_EQ(info.localMode, expected.localMode) << f.name;
      EXPECT_EQ(info.graphicsFlag, expected.graphicsFlag) << f.name;
    }
  }
  // The mark stood in the way of line 1's line type.
  SimPlatform sim;
  sim.files["DOOR32.SYS"] = "\xEF\xBB\xBF" + join(Door32({{1, "2"}, {2, "-1"}}), "\r\n");
  sim.dropFilePath = "DOOR32.SYS";
  DropInfo info;
  ASSERT_TRUE(ReadDropFile(sim, 0, &info).ok);
  EXPECT_TRUE(info.remoteIsStdio);
}

TEST(ReadDropFile, LogonTimeThatIsNoNumberIsAFinding) {
  const struct {
    const char* minutes;
    const char* finding;  // "" for none
  } cases[] = {
      {"45", ""}, {"0", ""}, {" -.5", ""}, {"12abc", ""},
      {"forty-five", "SFDOORS.DAT line 7: not a number of minutes: forty-five (taken as 0 minutes)"},
      {"", "SFDOORS.DAT line 7: no logon time (taken as 0 minutes)"},
      {"-", "SFDOORS.DAT line 7: not a number of minutes: - (taken as 0 minutes)"},
  };
  for (const auto& c : cases) {
    SimPlatform sim;
    sim.files["SFDOORS.DAT"] = DropFile("X", "2400", "1", c.minutes, "F");
    DropInfo info;
    ASSERT_TRUE(ReadDropFile(sim, 100, &info).ok) << c.minutes;
    EXPECT_EQ(info.findings, c.finding[0] ? std::vector<std::string>{c.finding} : std::vector<std::string>{})
        << c.minutes;
  }
}

TEST(ReadDropFile, FailsOnMissingShortOrUnreadableFiles) {
  const struct {
    const char* name;
    std::string content;
    const char* openError;
    const char* error;
  } cases[] = {
      {"missing", "", "No such file or directory",
       "cannot open SFDOORS.DAT: No such file or directory"},
      {"fifteen lines", CrLf(std::vector<std::string>(15, "1")), nullptr,
       "SFDOORS.DAT has only 15 lines; 16 are needed"},
      {"empty", "", nullptr, "SFDOORS.DAT has only 0 lines; 16 are needed"},
      {"fifteen CR-only lines", std::string(15, '\r'), nullptr,
       "SFDOORS.DAT has only 15 lines; 16 are needed"},
  };
  for (const auto& c : cases) {
    SimPlatform sim;
    if (c.openError)
      sim.openErrors["SFDOORS.DAT"] = c.openError;
    else
      sim.files["SFDOORS.DAT"] = c.content;
    DropInfo info;
    Status s = ReadDropFile(sim, 0, &info);
    EXPECT_FALSE(s.ok) << c.name;
    EXPECT_EQ(s.message, c.error) << c.name;
  }
}

}  // namespace
}  // namespace zarvo::test
