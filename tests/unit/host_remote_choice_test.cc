// SPDX-License-Identifier: MIT
// How the door finds the remote line, its code page, node and answer file
// from what the host gives: BBSDEV.DRP's lines, RFC 3339 logoff times, the
// DOOR32.SYS line types with DOOR_SOCKET_FD and ZARVO_COM1, and the notice
// that tells the sysop which line was chosen and why.
#include <gtest/gtest.h>

#include "dropfile/drop_file.h"
#include "dropfile/host_drop_files.h"
#include "dropfile/host_drop_files.h"
#include "host_drop_samples.h"
#include "sim_platform.h"

namespace zarvo::test {
namespace {

using Kind = DropFileSource::DescriptorKind;

// Results are seconds since 1970 in UTC, with the offset subtracted: 19:30 at +01:00 and 13:00 at
// -05:30 are both 18:30Z, and midnight on the 25th at +05:30 falls back to 18:30Z on the 24th. A
// lower-case t or z and a blank between date and time are accepted, and a fraction of a second is
// dropped.
TEST(ParseRfc3339, AppliesTheOffset) {
  // 2026-12-24T18:30:00Z
  constexpr int64_t kEvening = 1798137000;
  const struct {
    const char* text;
    int64_t want;
  } good[] = {
      {"2026-12-24T18:30:00Z", kEvening},
      {"2026-12-24t18:30:00z", kEvening},
      {"2026-12-24 18:30:00Z", kEvening},
      {"2026-12-24T19:30:00+01:00", kEvening},
      {"2026-12-24T13:00:00-05:30", kEvening},
      {"2026-12-24T18:30:00.75Z", kEvening},
      {"2026-12-25T00:00:00+05:30", kEvening},
      {"2028-02-29T00:00:00Z", 1835395200},
      {"1970-01-01T00:00:00Z", 0},
  };
  for (const auto& c : good) {
    // Starts at -1 because 0 is a correct answer for the 1970 row; a result that was never written
    // would otherwise pass there.
    int64_t got = -1;
    EXPECT_TRUE(ParseRfc3339(c.text, &got)) << c.text;
    EXPECT_EQ(got, c.want) << c.text;
  }
  // Each text breaks one rule: a missing time, zone or seconds, a month 13, an hour 24, a
  // one-digit offset hour, a point without digits, a trailing blank, a short year. 29 February
  // fails in 2026 but passes above in 2028, a leap year.
  for (const char* bad : {"", "2026-12-24", "2026-12-24T18:30:00", "2026-12-24T18:30Z",
                          "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z", "2026-12-24T24:00:00Z",
                          "2026-12-24T18:30:00+1:00", "2026-12-24T18:30:00.Z",
                          "2026-12-24T18:30:00Z ", "26-12-24T18:30:00Z", "tomorrow"}) {
    int64_t got = 0;
    EXPECT_FALSE(ParseRfc3339(bad, &got)) << bad;
  }
}

TEST(ParseHostDropFile, ReadsBbsDevInEachCommunicationsMode) {
  const struct {
    const char* what;
    Lines lines;
    RemoteKind line;
    int remoteFd;
    std::string device;  // remotePath, or the port for kPort
    std::string baud;
    std::string userName;
    std::string graphics;
    int charsetUtf8;
    double minutes;
  } cases[] = {
      {"local", BbsDev({{2, "local"}}), RemoteKind::kLocal, -1, "", "0", "Jane Doe", "TRUE", 0,
       1440},
      {"stdio, no ANSI", BbsDev({{8, "N"}}), RemoteKind::kStdio, -1, "", "0", "Jane Doe", "FALSE",
       0, 1440},
      {"socket, UTF-8", BbsDev({{2, "socket"}, {3, "7"}, {12, "utf-8"}}), RemoteKind::kFd, 7, "",
       "0", "Jane Doe", "TRUE", 1, 1440},
      {"serial device and speed", BbsDev({{2, "serial"}, {3, "/nonexistent/serial0,9600"}}),
       RemoteKind::kDevice, -1, "/nonexistent/serial0", "9600", "Jane Doe", "TRUE", 0, 1440},
      {"serial device alone", BbsDev({{2, "Serial"}, {3, "/nonexistent/serial1"}}),
       RemoteKind::kDevice, -1, "/nonexistent/serial1", "38400", "Jane Doe", "TRUE", 0, 1440},
      {"serial COM port", BbsDev({{2, "serial"}, {3, "COM2"}}), RemoteKind::kPort, -1, "2", "38400",
       "Jane Doe", "TRUE", 0, 1440},
      {"the alias in code page 437", BbsDev({{4, "J\xc3\xa9r\xc3\xb4me \xe2\x98\x83  "}}),
       RemoteKind::kStdio, -1, "", "0", "J\x82r\x93me ?", "TRUE", 0, 1440},
      {"IBM437 by its alias", BbsDev({{12, "cp437"}}), RemoteKind::kStdio, -1, "", "0", "Jane Doe",
       "TRUE", 0, 1440},
      {"another 1.x", BbsDev({{1, "1.12"}}), RemoteKind::kStdio, -1, "", "0", "Jane Doe", "TRUE", 0,
       1440},
  };
  for (const auto& c : cases) {
    HostDropValues got;
    const Status s = ParseHostDropFile(DropFormat::kBbsDev, "BBSDEV.DRP", c.lines, &got);
    ASSERT_TRUE(s.ok) << c.what << ": " << s.message;
    EXPECT_EQ(got.remote, c.line) << c.what;
    EXPECT_EQ(got.localMode, c.line == RemoteKind::kLocal) << c.what;
    EXPECT_EQ(got.remoteFd, c.remoteFd) << c.what;
    // A COM port and a device path land in different members: COM2 gives portText "2", a path goes
    // to remotePath. For the other modes this checks that remotePath stays empty.
    EXPECT_EQ(c.line == RemoteKind::kPort ? got.portText : got.remotePath, c.device) << c.what;
    EXPECT_EQ(got.baudText, c.baud) << c.what;
    // The alias arrives as UTF-8 and is kept in code page 437: the two bytes c3 a9 become the
    // single byte 82, and a character the code page lacks becomes "?". Trailing blanks go.
    EXPECT_EQ(got.userName, c.userName) << c.what;
    EXPECT_EQ(got.graphicsFlag, c.graphics) << c.what;
    EXPECT_EQ(got.charsetUtf8, c.charsetUtf8) << c.what;
    EXPECT_DOUBLE_EQ(got.minutes, c.minutes) << c.what;
    EXPECT_EQ(got.node, 3) << c.what;
  }
}

TEST(ParseHostDropFile, ReportsBadBbsDevLines) {
  const struct {
    Lines lines;
    std::string error;
  } cases[] = {
      {BbsDev({{1, "1"}}), "BBSDEV.DRP line 1: not a version this door reads (1.x): 1"},
      {BbsDev({{1, "1.x"}}), "BBSDEV.DRP line 1: not a version this door reads (1.x): 1.x"},
      {BbsDev({{2, "socket"}, {3, "abc"}}), "BBSDEV.DRP line 3: not a descriptor number: abc"},
      {BbsDev({{2, "serial"}, {3, "serial0"}}),
       "BBSDEV.DRP line 3: not a serial device (" + std::string(kSerialLineExample) + " or COMn): serial0"},
      {BbsDev({{2, "serial"}, {3, "/nonexistent/serial0,fast"}}),
       "BBSDEV.DRP line 3: not a device and speed (" + std::string(kSerialLineExample) +
           "): /nonexistent/serial0,fast"},
      {BbsDev({{4, " "}}), "BBSDEV.DRP line 4: no user name"},
      {BbsDev({{5, ""}}), "BBSDEV.DRP line 5: no user key"},
      {BbsDev({{6, "0"}}), "BBSDEV.DRP line 6: not a screen width: 0"},
      {BbsDev({{7, "tall"}}), "BBSDEV.DRP line 7: not a screen height: tall"},
      {BbsDev({{8, "yes"}}), "BBSDEV.DRP line 8: not Y or N (ANSI): yes"},
      {BbsDev({{9, ""}}), "BBSDEV.DRP line 9: empty, not Y or N (RIP)"},
      {BbsDev({{18, "0"}}), "BBSDEV.DRP line 18: not a node number (1 to 65535): 0"},
      {BbsDev({{15, "a\x01z"}}), "BBSDEV.DRP line 15: not UTF-8 text"},
      {BbsDev({{19, "\xc0\xaf"}}), "BBSDEV.DRP line 19: not UTF-8 text"},
  };
  for (const auto& c : cases) {
    HostDropValues got;
    const Status s = ParseHostDropFile(DropFormat::kBbsDev, "BBSDEV.DRP", c.lines, &got);
    EXPECT_FALSE(s.ok) << c.error;
    EXPECT_EQ(s.message, c.error);
  }
}

/// A run's start-up facts read from `file` (named by ZARVO_DROPFILE) on a
/// simulated machine with these descriptors and settings.
struct Read {
  Status status;
  RunFacts facts;
  // Copied out of the simulated platform, which is gone once ReadFacts returns.
  std::vector<std::string> notices;
};
// The file, its path, the descriptors and the settings must all be in place before ReadHostFacts
// runs, since it makes its choice during that one call.
Read ReadFacts(const std::string& name, const Lines& file, std::map<int, Kind> descriptors,
               std::map<std::string, std::string> settings) {
  SimPlatform sim;
  sim.files[name] = CrLf(file);
  sim.dropFilePath = name;
  sim.descriptors = std::move(descriptors);
  sim.hostSettings = std::move(settings);
  Read r;
  // Must be set by the caller beforehand, as the deadline is counted from it.
  r.facts.startTime = 36000;
  r.status = ReadHostFacts(sim, &r.facts);
  r.notices = sim.notices;
  return r;
}

TEST(ReadHostFacts, ChoosesTheDoor32RemoteLineAndTellsTheSysopWhy) {
  const std::map<int, Kind> pty = {{0, Kind::kTerminal}, {1, Kind::kTerminal}};
  // Descriptor 0 is a terminal here, so the rows whose file says 0 reach the socket on 5 only
  // through DOOR_SOCKET_FD.
  const std::map<int, Kind> socket5 = {{0, Kind::kTerminal}, {5, Kind::kSocket}};
  const std::map<int, Kind> pipe = {{0, Kind::kOther}, {1, Kind::kOther}};
  // The test's own name for the outcome, which DropInfo spreads over remoteIsStdio, localMode,
  // remoteFd and portText.
  enum class Line { kStdio, kFd, kPort, kLocal };
  const struct {
    const char* what;
    Lines file;
    std::map<int, Kind> descriptors;
    std::map<std::string, std::string> settings;
    Line line;
    int fd;
    // Looked at only in kFd rows. On a socket, type 1 stays raw, while type 0 with DOOR_SOCKET_FD
    // counts as telnet.
    bool telnet;
    std::string choice;
  } cases[] = {
      {"2/0 on a terminal", Door32({{2, "0"}}), pty, {}, Line::kStdio, -1, false,
       "standard input and output: DOOR32.SYS line 2 names descriptor 0, which is not a socket"},
      {"2/0 on a pipe", Door32({{2, "0"}}), pipe, {}, Line::kStdio, -1, false,
       "standard input and output: DOOR32.SYS line 2 names descriptor 0, which is not a socket"},
      {"2/-1", Door32({{2, "-1"}}), pty, {}, Line::kStdio, -1, false,
       "standard input and output: DOOR32.SYS line 2 is -1"},
      {"2/-1, ZARVO_COM1 first", Door32({{2, "-1"}}), pty, {{"ZARVO_COM1", "tcp:bbs:2323"}},
       Line::kPort, -1, false, "COM1 (ZARVO_COM1=tcp:bbs:2323): DOOR32.SYS line 2 is -1"},
      {"1/-1, ZARVO_COM1", Door32({{1, "1"}, {2, "-1"}}), pty, {{"ZARVO_COM1", "/nonexistent/serial0"}},
       Line::kPort, -1, false, "COM1 (ZARVO_COM1=/nonexistent/serial0): DOOR32.SYS line 2 is -1"},
      {"2 on a socket, ZARVO_COM1 not needed", Door32({{2, "5"}}), socket5,
       {{"ZARVO_COM1", "stdio"}}, Line::kFd, 5, true, "descriptor 5 (telnet): DOOR32.SYS line 2"},
      {"1 on a socket", Door32({{1, "1"}, {2, "5"}}), socket5, {}, Line::kFd, 5, false,
       "descriptor 5 (a socket, raw): DOOR32.SYS line 2"},
      {"1 on a terminal", Door32({{1, "1"}, {2, "5"}}), {{5, Kind::kTerminal}}, {}, Line::kFd, 5,
       false, "descriptor 5 (a terminal): DOOR32.SYS line 2"},
      {"0 with DOOR_SOCKET_FD", Door32({{1, "0"}, {2, "0"}}), socket5, {{"DOOR_SOCKET_FD", "5"}},
       Line::kFd, 5, true, "descriptor 5 (telnet): DOOR_SOCKET_FD=5"},
      {"1 with DOOR_SOCKET_FD", Door32({{1, "1"}, {2, "0"}}), socket5, {{"DOOR_SOCKET_FD", "5"}},
       Line::kFd, 5, false, "descriptor 5 (raw): DOOR_SOCKET_FD=5"},
      {"0", Door32({{1, "0"}}), pty, {}, Line::kLocal, -1, false,
       "the local keyboard: DOOR32.SYS line 1 is 0"},
  };
  for (const auto& c : cases) {
    const Read r = ReadFacts("DOOR32.SYS", c.file, c.descriptors, c.settings);
    ASSERT_TRUE(r.status.ok) << c.what << ": " << r.status.message;
    const DropInfo& d = r.facts.dropInfo;
    EXPECT_EQ(d.remoteIsStdio, c.line == Line::kStdio) << c.what;
    EXPECT_EQ(d.localMode, c.line == Line::kLocal) << c.what;
    EXPECT_EQ(d.remoteFd, c.fd) << c.what;
    if (c.line == Line::kPort) {
      EXPECT_EQ(d.portText, "1") << c.what;
    }
    if (c.line == Line::kFd) {
      EXPECT_EQ(d.remoteIsTelnet, c.telnet) << c.what;
    }
    EXPECT_EQ(d.lineChoice, c.choice) << c.what;
    // Comparing the whole list also proves that the sysop gets exactly one notice.
    EXPECT_EQ(r.notices, std::vector<std::string>{"the caller's line is " + c.choice}) << c.what;
    EXPECT_EQ(r.facts.node, 3) << c.what;
  }
}

// A drop file without a node number leaves it to ZARVO_NODE, and with neither the node is 0. In
// ZARVO_ANSWERS, %N becomes the node and %% a single percent sign: "n%N/%%.ANS" on node 4 gives
// "n4/%.ANS". Without that setting the answers go to ZARVO.ANS.
TEST(ReadHostFacts, NodeAndAnswerFile) {
  const struct {
    const char* what;
    std::string name;
    Lines file;
    std::map<std::string, std::string> settings;
    int node;
    std::string answers;
  } cases[] = {
      {"DOOR32.SYS line 11", "DOOR32.SYS", Door32({{1, "0"}, {11, "12"}}),
       {{"ZARVO_ANSWERS", "/bbs/ZARVO.%N.ANS"}}, 12, "/bbs/ZARVO.12.ANS"},
      {"no line 11: ZARVO_NODE", "DOOR32.SYS", Door32({{1, "0"}}, 10),
       {{"ZARVO_NODE", "4"}, {"ZARVO_ANSWERS", "n%N/%%.ANS"}}, 4, "n4/%.ANS"},
      {"a line 11 that is no number gives none", "DOOR32.SYS", Door32({{1, "0"}, {11, "x"}}), {}, 0,
       "ZARVO.ANS"},
      {"DOOR.SYS line 4, no setting", "DOOR.SYS", DoorSys({{1, "COM0:"}}), {}, 3, "ZARVO.ANS"},
      {"DORINFO1.DEF has none", "DORINFO1.DEF", DorInfo({{4, "COM0"}}), {{"ZARVO_NODE", "65535"}},
       65535, "ZARVO.ANS"},
      {"BBSDEV.DRP line 18", "BBSDEV.DRP", BbsDev({{2, "local"}, {18, "250"}}),
       {{"ZARVO_ANSWERS", "ZARVO.%N"}}, 250, "ZARVO.250"},
  };
  for (const auto& c : cases) {
    // The rows are all local callers, so the choice of a remote line cannot disturb the result.
    const Read r = ReadFacts(c.name, c.file, {{0, Kind::kTerminal}}, c.settings);
    ASSERT_TRUE(r.status.ok) << c.what << ": " << r.status.message;
    EXPECT_EQ(r.facts.node, c.node) << c.what;
    EXPECT_EQ(r.facts.answerPath, c.answers) << c.what;
  }
}

// The logoff time is an absolute instant, but the deadline counts seconds on the clock of the
// start day. An hour ahead of 36000 must give 39600 in whatever zone the host writes it.
TEST(ReadHostFacts, BbsDevLogoffTimeIsTheDeadline) {
  SimPlatform sim;
  sim.clock = 36000;  // 10:00:00 on the start day, by the host's clock too
  /// An hour from now as the host writes it, with its offset applied.
  auto hourAway = [&](int offsetSeconds, const std::string& zone) {
    // Moves the time by the zone's own offset, so that the printed clock and the zone still name
    // the same instant: 11:00:00Z is written as 13:00:00+02:00. The last row moves it by -7200 but
    // keeps "Z", which makes it truly an hour past.
    const time_t at = static_cast<time_t>(sim.UnixSeconds() + 3600 + offsetSeconds);
    tm parts;
    // UTC, not local time, so the result does not depend on the zone of the machine running the
    // tests.
    gmtime_r(&at, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text + zone;
  };
  const struct {
    std::string logoff;
    int32_t deadline;
  } cases[] = {
      {"", 36000 + 1440 * 60},  // no limit: the longest day
      {hourAway(0, "Z"), 36000 + 3600},
      {hourAway(7200, "+02:00"), 36000 + 3600},
      {hourAway(-34200, "-09:30"), 36000 + 3600},
      {hourAway(-7200, "Z"), 36000 - 3600},  // already past: the first check ends the run
  };
  // The format's own setting names the file here, not ZARVO_DROPFILE as in ReadFacts.
  sim.hostSettings["BBSDEV_DRP"] = "BBSDEV.DRP";
  for (const auto& c : cases) {
    sim.files["BBSDEV.DRP"] = CrLf(BbsDev({{2, "local"}, {11, c.logoff}}));
    RunFacts facts;
    facts.startTime = 36000;
    const Status s = ReadHostFacts(sim, &facts);
    ASSERT_TRUE(s.ok) << c.logoff << ": " << s.message;
    EXPECT_EQ(facts.dropInfo.deadline, c.deadline) << c.logoff;
  }
}

// Walks the program's own table of formats, so a format added with a pathSetting is covered
// without a new row.
TEST(DropFileNamed, AFormatsOwnSettingNamesItsFileWhateverItsName) {
  size_t rows = 0;
  for (const DropFormatKind& kind : DropFormatKinds()) {
    if (!kind.pathSetting) continue;
    ++rows;
    SCOPED_TRACE(kind.name);
    // A new platform for each format, so no setting from an earlier round can name the file.
    SimPlatform sim;
    sim.hostSettings[kind.pathSetting] = "drop.txt";
    DropFormat format = DropFormat::kUnknown;
    std::string how;
    EXPECT_EQ(DropFileNamed(sim, &format, &how), "drop.txt");
    EXPECT_EQ(format, kind.format);
    EXPECT_EQ(how, kind.pathSetting);
    // ZARVO_DROPFILE comes first.
    sim.dropFilePath = "DOOR.SYS";
    // Both settings are now present. The format must change along with the path, because a
    // ZARVO_DROPFILE path is judged by its file name.
    EXPECT_EQ(DropFileNamed(sim, &format, &how), "DOOR.SYS");
    EXPECT_EQ(format, DropFormat::kDoorSys);
    EXPECT_EQ(how, "ZARVO_DROPFILE");
  }
  // Without this the test would pass unnoticed if no format had a setting and the loop skipped
  // them all.
  EXPECT_GT(rows, 0u);
  // A file so named is reported by its format's name: its own name says nothing.
  SimPlatform sim;
  sim.hostSettings["BBSDEV_DRP"] = "drop.txt";
  // The zero screen width is there only to provoke an error whose file name can be checked.
  sim.files["drop.txt"] = CrLf(BbsDev({{2, "local"}, {6, "0"}}));
  RunFacts facts;
  facts.startTime = 36000;
  const Status s = ReadHostFacts(sim, &facts);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, "BBSDEV.DRP line 6: not a screen width: 0");
}

}  // namespace
}  // namespace zarvo::test
