// SPDX-License-Identifier: MIT
// DOOR32.SYS, DOOR.SYS and DORINFOn.DEF: the format from the file name, the
// values from the lines, and a clear report for every bad file.
#include <gtest/gtest.h>

#include <map>

#include "dropfile/drop_file.h"
#include "dropfile/host_drop_files.h"
#include "host_drop_samples.h"
#include "sim_platform.h"

namespace zarvo::test {
namespace {

struct Expected {
  std::string userName;
  std::string baudText;
  std::string portText;
  std::string graphicsFlag;
  double minutes;
  int minutesLine;
  bool localMode;
  int remoteFd;
  bool remoteIsTelnet;
};

void ExpectValues(const HostDropValues& got, const Expected& want, const std::string& label) {
  EXPECT_EQ(got.userName, want.userName) << label;
  EXPECT_EQ(got.baudText, want.baudText) << label;
  EXPECT_EQ(got.portText, want.portText) << label;
  EXPECT_EQ(got.graphicsFlag, want.graphicsFlag) << label;
  EXPECT_DOUBLE_EQ(got.minutes, want.minutes) << label;
  EXPECT_EQ(got.minutesLine, want.minutesLine) << label;
  EXPECT_EQ(got.localMode, want.localMode) << label;
  EXPECT_EQ(got.remoteFd, want.remoteFd) << label;
  EXPECT_EQ(got.remoteIsTelnet, want.remoteIsTelnet) << label;
}

TEST(DropFormatForFileName, GoesByTheBaseNameInAnyCase) {
  const struct {
    const char* path;
    DropFormat format;
  } cases[] = {
      {"DOOR32.SYS", DropFormat::kDoor32Sys},
      {"door32.sys", DropFormat::kDoor32Sys},
      {"/bbs/node1/Door32.Sys", DropFormat::kDoor32Sys},
      {"DOOR.SYS", DropFormat::kDoorSys},
      {"../node2/door.sys", DropFormat::kDoorSys},
      {"DORINFO1.DEF", DropFormat::kDorInfo},
      {"dorinfo2.def", DropFormat::kDorInfo},
      {"DORINFO.DEF", DropFormat::kDorInfo},
      {"/tmp/DorInfo12.Def", DropFormat::kDorInfo},
      {"SFDOORS.DAT", DropFormat::kSfDoors},
      {"BBSDEV.DRP", DropFormat::kBbsDev},
      {"/run/bbs/node3/bbsdev.drp", DropFormat::kBbsDev},
      {"bbsdev.drp.1", DropFormat::kUnknown},
      {"node/sfdoors.dat", DropFormat::kSfDoors},
      {"", DropFormat::kUnknown},
      {"/bbs/node1/", DropFormat::kUnknown},
      {"door32.sys.bak", DropFormat::kUnknown},
      {"xdoor.sys", DropFormat::kUnknown},
      {"door.sys/", DropFormat::kUnknown},
      {"dorinfo1.txt", DropFormat::kUnknown},
      {"info1.def", DropFormat::kUnknown},
      {"CHAIN.TXT", DropFormat::kUnknown},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DropFormatForFileName(c.path), c.format) << '"' << c.path << '"';
}

TEST(ParseHostDropFile, ReadsTheFullSampleOfEachHost) {
  const struct {
    DropFormat format;
    const char* name;
    const Lines& lines;
    Expected want;
  } cases[] = {
      {DropFormat::kDoor32Sys, "door32.sys", kDoor32Sample,
       {"Jane Doe", "38400", "", "TRUE", 45, 9, false, 7, true}},
      {DropFormat::kDoorSys, "DOOR.SYS", kDoorSysSample,
       {"Jane Doe", "38400", "1", "TRUE", 45, 19, false, -1, false}},
      {DropFormat::kDorInfo, "DORINFO1.DEF", kDorInfoSample,
       {"JANE DOE", "38400", "1", "TRUE", 45, 12, false, -1, false}},
  };
  for (const auto& c : cases) {
    HostDropValues got;
    const Status s = ParseHostDropFile(c.format, c.name, c.lines, &got);
    ASSERT_TRUE(s.ok) << c.name << s.message;
    ExpectValues(got, c.want, c.name);
  }
}

TEST(ParseHostDropFile, ReadsGoodFiles) {
  const struct {
    const char* label;
    DropFormat format;
    Lines lines;
    Expected want;
  } cases[] = {
      // DOOR32.SYS
      {"door32 serial", DropFormat::kDoor32Sys, Door32({{1, "1"}, {2, "5"}, {3, "2400"}}),
       {"Jane Doe", "2400", "", "TRUE", 45, 9, false, 5, false}},
      {"door32 local: descriptor and speed unread", DropFormat::kDoor32Sys,
       Door32({{1, "0"}, {2, "none"}, {3, "fast"}}),
       {"Jane Doe", "0", "", "TRUE", 45, 9, true, -1, false}},
      {"door32 handle when the real name is empty", DropFormat::kDoor32Sys, Door32({{6, ""}}),
       {"jdoe", "38400", "", "TRUE", 45, 9, false, 7, true}},
      {"door32 handle when the real name is blanks", DropFormat::kDoor32Sys,
       Door32({{6, "  \t"}, {7, "jdoe  "}}),
       {"jdoe", "38400", "", "TRUE", 45, 9, false, 7, true}},
      {"door32 trailing blanks and a stray CR", DropFormat::kDoor32Sys,
       Door32({{1, "2 "}, {2, " 7\t"}, {3, "38400\r"}, {6, " Jane  Doe \r"}, {9, "45  "},
               {10, "1 "}}),
       {" Jane  Doe", "38400", "", "TRUE", 45, 9, false, 7, true}},
      {"door32 only the ten lines needed", DropFormat::kDoor32Sys, Door32({}, 10),
       {"Jane Doe", "38400", "", "TRUE", 45, 9, false, 7, true}},
      {"door32 extra lines", DropFormat::kDoor32Sys, Door32({{14, "more"}}),
       {"Jane Doe", "38400", "", "TRUE", 45, 9, false, 7, true}},
      {"door32 ASCII caller", DropFormat::kDoor32Sys, Door32({{10, "0"}}),
       {"Jane Doe", "38400", "", "FALSE", 45, 9, false, 7, true}},
      {"door32 best graphics", DropFormat::kDoor32Sys, Door32({{10, "4"}}),
       {"Jane Doe", "38400", "", "TRUE", 45, 9, false, 7, true}},
      {"door32 fraction and sign in the minutes", DropFormat::kDoor32Sys,
       Door32({{9, "-2.5"}}), {"Jane Doe", "38400", "", "TRUE", -2.5, 9, false, 7, true}},
      {"door32 descriptor 0", DropFormat::kDoor32Sys, Door32({{2, "0"}}),
       {"Jane Doe", "38400", "", "TRUE", 45, 9, false, 0, true}},
      {"door32 the largest descriptor", DropFormat::kDoor32Sys, Door32({{2, "1048576"}}),
       {"Jane Doe", "38400", "", "TRUE", 45, 9, false, 1048576, true}},
      {"door32 name bytes above 127 kept", DropFormat::kDoor32Sys, Door32({{6, "J\x8e" "rg"}}),
       {"J\x8e" "rg", "38400", "", "TRUE", 45, 9, false, 7, true}},
      // DOOR.SYS
      {"door.sys local", DropFormat::kDoorSys, DoorSys({{1, "COM0:"}, {2, "38400"}}),
       {"Jane Doe", "0", "", "TRUE", 45, 19, true, -1, false}},
      {"door.sys local speed unread", DropFormat::kDoorSys, DoorSys({{1, "COM0:"}, {2, "LOCAL"}}),
       {"Jane Doe", "0", "", "TRUE", 45, 19, true, -1, false}},
      {"door.sys port without a colon", DropFormat::kDoorSys, DoorSys({{1, "COM2"}}),
       {"Jane Doe", "38400", "2", "TRUE", 45, 19, false, -1, false}},
      {"door.sys port 16, lower case", DropFormat::kDoorSys, DoorSys({{1, "com16:"}}),
       {"Jane Doe", "38400", "16", "TRUE", 45, 19, false, -1, false}},
      {"door.sys non-graphics", DropFormat::kDoorSys, DoorSys({{20, "NG"}}),
       {"Jane Doe", "38400", "1", "FALSE", 45, 19, false, -1, false}},
      {"door.sys 7E caller", DropFormat::kDoorSys, DoorSys({{20, "7E"}}),
       {"Jane Doe", "38400", "1", "FALSE", 45, 19, false, -1, false}},
      {"door.sys RIP counts as graphics", DropFormat::kDoorSys, DoorSys({{20, "RIP"}}),
       {"Jane Doe", "38400", "1", "TRUE", 45, 19, false, -1, false}},
      {"door.sys trailing blanks", DropFormat::kDoorSys,
       DoorSys({{1, "COM1: "}, {2, "38400  "}, {10, "Jane Doe   "}, {19, "45\t"}, {20, "gr \r"}}),
       {"Jane Doe", "38400", "1", "TRUE", 45, 19, false, -1, false}},
      {"door.sys only the twenty lines needed", DropFormat::kDoorSys, DoorSys({}, 20),
       {"Jane Doe", "38400", "1", "TRUE", 45, 19, false, -1, false}},
      {"door.sys zero minutes", DropFormat::kDoorSys, DoorSys({{19, "0"}}),
       {"Jane Doe", "38400", "1", "TRUE", 0, 19, false, -1, false}},
      // DORINFOn.DEF
      {"dorinfo local", DropFormat::kDorInfo, DorInfo({{4, "COM0"}, {5, "0 BAUD,N,8,1"}}),
       {"JANE DOE", "0", "", "TRUE", 45, 12, true, -1, false}},
      {"dorinfo one name", DropFormat::kDorInfo, DorInfo({{8, ""}}),
       {"JANE", "38400", "1", "TRUE", 45, 12, false, -1, false}},
      {"dorinfo last name only", DropFormat::kDorInfo, DorInfo({{7, "  "}}),
       {"DOE", "38400", "1", "TRUE", 45, 12, false, -1, false}},
      {"dorinfo names with trailing blanks joined", DropFormat::kDorInfo,
       DorInfo({{7, "Jane   "}, {8, "van Doe \r"}}),
       {"Jane van Doe", "38400", "1", "TRUE", 45, 12, false, -1, false}},
      {"dorinfo port with a colon, speed alone", DropFormat::kDorInfo,
       DorInfo({{4, "COM2:"}, {5, "2400"}}),
       {"JANE DOE", "2400", "2", "TRUE", 45, 12, false, -1, false}},
      {"dorinfo speed then a comma", DropFormat::kDorInfo, DorInfo({{5, "19200,N,8,1 "}}),
       {"JANE DOE", "19200", "1", "TRUE", 45, 12, false, -1, false}},
      {"dorinfo ASCII caller", DropFormat::kDorInfo, DorInfo({{10, "0"}}),
       {"JANE DOE", "38400", "1", "FALSE", 45, 12, false, -1, false}},
      {"dorinfo graphics 2", DropFormat::kDorInfo, DorInfo({{10, "2"}}),
       {"JANE DOE", "38400", "1", "TRUE", 45, 12, false, -1, false}},
      {"dorinfo only the twelve lines needed", DropFormat::kDorInfo,
       DorInfo({{12, "60 "}}, 12), {"JANE DOE", "38400", "1", "TRUE", 60, 12, false, -1, false}},
  };
  for (const auto& c : cases) {
    HostDropValues got;
    const Status s = ParseHostDropFile(c.format, "X", c.lines, &got);
    ASSERT_TRUE(s.ok) << c.label << ": " << s.message;
    ExpectValues(got, c.want, c.label);
  }
}

TEST(ParseHostDropFile, ReportsBadFilesByNameAndLine) {
  const std::string long50(50, '9');
  const struct {
    DropFormat format;
    const char* name;
    Lines lines;
    std::string error;
  } cases[] = {
      // Too short, named as given.
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({}, 9),
       "DOOR32.SYS has only 9 lines; 10 are needed"},
      {DropFormat::kDoor32Sys, "/bbs/node1/door32.sys", {},
       "door32.sys has only 0 lines; 10 are needed"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({}, 8), "DOOR.SYS has only 8 lines; 20 are needed"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({}, 19),
       "DOOR.SYS has only 19 lines; 20 are needed"},
      {DropFormat::kDorInfo, "dorinfo2.def", DorInfo({}, 11),
       "dorinfo2.def has only 11 lines; 12 are needed"},
      // DOOR32.SYS
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{1, "3"}}),
       "DOOR32.SYS line 1: not a line type (0 local, 1 serial, 2 telnet): 3"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{1, "telnet"}}),
       "DOOR32.SYS line 1: not a line type (0 local, 1 serial, 2 telnet): telnet"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{1, " "}}),
       "DOOR32.SYS line 1: empty, not a line type (0 local, 1 serial, 2 telnet)"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{2, "abc"}}),
       "DOOR32.SYS line 2: not a descriptor number: abc"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{1, "1"}, {2, "-2"}}),
       "DOOR32.SYS line 2: not a descriptor number: -2"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{2, "7 8"}}),
       "DOOR32.SYS line 2: not a descriptor number: 7 8"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{2, ""}}),
       "DOOR32.SYS line 2: empty, not a descriptor number"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{2, "1048577"}}),
       "DOOR32.SYS line 2: descriptor number out of range: 1048577"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{2, long50}}),
       "DOOR32.SYS line 2: descriptor number out of range: " + std::string(40, '9') + "..."},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{3, "fast"}}),
       "DOOR32.SYS line 3: not a speed: fast"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{6, ""}, {7, " \r"}}),
       "DOOR32.SYS lines 6 and 7: no user name"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{9, "lots"}}),
       "DOOR32.SYS line 9: not a number of minutes: lots"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{9, "1e3"}}),
       "DOOR32.SYS line 9: not a number of minutes: 1e3"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{9, "45 min"}}),
       "DOOR32.SYS line 9: not a number of minutes: 45 min"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{9, ""}}),
       "DOOR32.SYS line 9: empty, not a number of minutes"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{10, "ANSI"}}),
       "DOOR32.SYS line 10: not an emulation number (0 ASCII, 1 ANSI, ...): ANSI"},
      {DropFormat::kDoor32Sys, "DOOR32.SYS", Door32({{10, "-1"}}),
       "DOOR32.SYS line 10: not an emulation number (0 ASCII, 1 ANSI, ...): -1"},
      // DOOR.SYS
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{1, "COM"}}),
       "DOOR.SYS line 1: not a COM port (COMn or COMn:): COM"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{1, "COM1::"}}),
       "DOOR.SYS line 1: not a COM port (COMn or COMn:): COM1::"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{1, "COM01:"}}),
       "DOOR.SYS line 1: not a COM port (COMn or COMn:): COM01:"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{1, "COM12345:"}}),
       "DOOR.SYS line 1: not a COM port (COMn or COMn:): COM12345:"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{1, "LPT1:"}}),
       "DOOR.SYS line 1: not a COM port (COMn or COMn:): LPT1:"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{1, "/dev/pts/7"}}),
       "DOOR.SYS line 1: not a COM port (COMn or COMn:): /dev/pts/7"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{1, ""}}),
       "DOOR.SYS line 1: empty, not a COM port (COMn or COMn:)"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{2, "38400 BPS"}}),
       "DOOR.SYS line 2: not a speed: 38400 BPS"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{10, "   "}}), "DOOR.SYS line 10: no user name"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{19, "N/A"}}),
       "DOOR.SYS line 19: not a number of minutes: N/A"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{20, "ANSI"}}),
       "DOOR.SYS line 20: not a graphics mode (GR, RIP, NG or 7E): ANSI"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{20, ""}}),
       "DOOR.SYS line 20: empty, not a graphics mode (GR, RIP, NG or 7E)"},
      // DORINFOn.DEF
      {DropFormat::kDorInfo, "DORINFO1.DEF", DorInfo({{4, "1"}}),
       "DORINFO1.DEF line 4: not a COM port (COMn or COMn:): 1"},
      {DropFormat::kDorInfo, "DORINFO1.DEF", DorInfo({{4, "COMX"}}),
       "DORINFO1.DEF line 4: not a COM port (COMn or COMn:): COMX"},
      {DropFormat::kDorInfo, "DORINFO1.DEF", DorInfo({{5, "BAUD,N,8,1"}}),
       "DORINFO1.DEF line 5: not a speed (\"2400 BAUD,N,8,1\"): BAUD,N,8,1"},
      {DropFormat::kDorInfo, "DORINFO1.DEF", DorInfo({{5, "2400BAUD"}}),
       "DORINFO1.DEF line 5: not a speed (\"2400 BAUD,N,8,1\"): 2400BAUD"},
      {DropFormat::kDorInfo, "DORINFO1.DEF", DorInfo({{7, ""}, {8, "\t"}}),
       "DORINFO1.DEF lines 7 and 8: no user name"},
      {DropFormat::kDorInfo, "DORINFO1.DEF", DorInfo({{10, "Y"}}),
       "DORINFO1.DEF line 10: not a graphics number (0 ASCII, 1 or 2 ANSI): Y"},
      {DropFormat::kDorInfo, "DORINFO3.DEF", DorInfo({{12, "sixty"}}),
       "DORINFO3.DEF line 12: not a number of minutes: sixty"},
      // Not a host format this parser reads.
      {DropFormat::kSfDoors, "SFDOORS.DAT", Lines(16, "1"),
       "SFDOORS.DAT is not a DOOR32.SYS, DOOR.SYS, DORINFOn.DEF or BBSDEV.DRP file"},
      {DropFormat::kUnknown, "/bbs/CHAIN.TXT", Lines(40, "1"),
       "CHAIN.TXT is not a DOOR32.SYS, DOOR.SYS, DORINFOn.DEF or BBSDEV.DRP file"},
  };
  for (const auto& c : cases) {
    HostDropValues got;
    const Status s = ParseHostDropFile(c.format, c.name, c.lines, &got);
    EXPECT_FALSE(s.ok) << c.error;
    EXPECT_EQ(s.message, c.error);
  }
}

TEST(LinesNeeded, IsTheLastLineEachFormatReads) {
  const struct {
    DropFormat format;
    const Lines& sample;
    size_t needed;
  } cases[] = {
      {DropFormat::kDoor32Sys, kDoor32Sample, 10},
      {DropFormat::kDoorSys, kDoorSysSample, 20},
      {DropFormat::kDorInfo, kDorInfoSample, 12},
      {DropFormat::kBbsDev, kBbsDevSample, 19},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LinesNeeded(c.format), c.needed);
    Lines lines = c.sample;
    lines.resize(c.needed);
    HostDropValues got;
    Status s = ParseHostDropFile(c.format, "F", lines, &got);
    EXPECT_TRUE(s.ok) << s.message;
    // Whatever lies beyond is never looked at.
    for (size_t i = c.needed; i < c.sample.size() + 5; ++i) lines.push_back("\x01 junk");
    HostDropValues longer;
    s = ParseHostDropFile(c.format, "F", lines, &longer);
    EXPECT_TRUE(s.ok) << s.message;
    EXPECT_EQ(longer.userName, got.userName);
    lines.resize(c.needed - 1);
    EXPECT_FALSE(ParseHostDropFile(c.format, "F", lines, &got).ok);
  }
  EXPECT_EQ(LinesNeeded(DropFormat::kSfDoors), 16u);
  EXPECT_EQ(LinesNeeded(DropFormat::kUnknown), 0u);
}

TEST(HostDeadline, MatchesTheDeadlineFromSfDoorsLineSeven) {
  for (const char* minutes : {"45", "2.5", "-5", "0.01", "007", " 30", "0", ".5", "+7"}) {
    SimPlatform sim;
    sim.files["SFDOORS.DAT"] = DropFile("Jane Doe", "2400", "1", minutes, "TRUE");
    DropInfo info;
    const Status read = ReadDropFile(sim, 36000, &info);
    ASSERT_TRUE(read.ok) << read.message;
    HostDropValues values;
    Status s = ParseHostDropFile(DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{19, minutes}}), &values);
    ASSERT_TRUE(s.ok) << minutes << ": " << s.message;
    int32_t deadline = 0;
    s = HostDeadline(values, "DOOR.SYS", 36000, &deadline);
    ASSERT_TRUE(s.ok) << s.message;
    EXPECT_EQ(deadline, info.deadline) << minutes;
  }
}

TEST(HostDeadline, ReportsAnOutOfRangeLogonTimeWithItsLine) {
  const struct {
    DropFormat format;
    const char* name;
    Lines lines;
    std::string error;
  } cases[] = {
      {DropFormat::kDoor32Sys, "/bbs/door32.sys", Door32({{9, "35791394"}}),
       "door32.sys: the logon time on line 9 is out of range"},
      {DropFormat::kDoorSys, "DOOR.SYS", DoorSys({{19, std::string(400, '9')}}),
       "DOOR.SYS: the logon time on line 19 is out of range"},
      {DropFormat::kDorInfo, "DORINFO1.DEF", DorInfo({{12, "-35800000"}}),
       "DORINFO1.DEF: the logon time on line 12 is out of range"},
  };
  for (const auto& c : cases) {
    HostDropValues values;
    Status s = ParseHostDropFile(c.format, c.name, c.lines, &values);
    ASSERT_TRUE(s.ok) << s.message;
    int32_t deadline = 0;
    s = HostDeadline(values, c.name, 36000, &deadline);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.message, c.error);
  }
}

}  // namespace
}  // namespace zarvo::test
