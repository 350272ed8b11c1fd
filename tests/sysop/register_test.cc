// SPDX-License-Identifier: MIT
// zarvo-sysop register: callers, runs, first and last date; today's runs,
// one caller's, and lines the door never writes.
#include <gtest/gtest.h>

#include <ctime>

#include "pty_harness.h"
#include "sim_platform.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

TEST(SysopRegister, ReportsEachCallerAndTheMalformedLines) {
  ScratchDir dir;
  const std::string today = Today();
  dir.Write("zarvo.dat",
            "03-07-202514:05:09CALLER ONE\r\n"
            "12-31-202423:59:59Caller Two \r\n"
            "garbage\r\n"
            "03-07-202614:05:09CALLER ONE\r\n"
            "13-01-202600:00:00BAD MONTH\r\n"
            "01-02-2026 0:00:00BAD TIME\r\n" +
            today + "08:00:00CALLER ONE\r\n"
            "\r\n" +
            today + "09:00:00\r\n");
  const std::string malformed =
      "4 malformed lines (not date mm-dd-yyyy, time hh:mm:ss, name):\n"
      "  zarvo.dat line 3: \"garbage\": shorter than 18 bytes: no record, /O and /D match no caller by it\n"
      "  zarvo.dat line 5: \"13-01-202600:00:00BAD MONTH\": no date mm-dd-yyyy: /O still refuses its caller, /D never does\n"
      "  zarvo.dat line 6: \"01-02-2026 0:00:00BAD TIME\": no time hh:mm:ss: /O and /D still refuse its caller by its date\n"
      "  zarvo.dat line 8: \"\": shorter than 18 bytes: no record, /O and /D match no caller by it\n";
  const struct {
    std::vector<std::string> args;
    std::string out;
    int status;
  } cases[] = {
      {{"register"},
       "caller         runs  first                last\n"
       "CALLER ONE        3  03-07-2025 14:05:09  " + today + " 08:00:00\n"
       "\"Caller Two \"     1  12-31-2024 23:59:59  12-31-2024 23:59:59\n"
       "BAD MONTH         1  13-01-2026 00:00:00  13-01-2026 00:00:00\n"
       "BAD TIME          1  01-02-2026  0:00:00  01-02-2026  0:00:00\n"
       "\"\"                1  " + today + " 09:00:00  " + today + " 09:00:00\n"
       "5 callers, 7 completed runs\n"
       + malformed, 1},
      {{"register", "--today"},
       "caller      runs  first                last\n"
       "CALLER ONE     1  " + today + " 08:00:00  " + today + " 08:00:00\n"
       "\"\"             1  " + today + " 09:00:00  " + today + " 09:00:00\n"
       "2 callers, 2 completed runs today (" + today + ")\n"
       + malformed, 1},
      // The name compares as the door compares it: the trailing space counts.
      {{"register", "--user", "Caller Two"}, "0 callers, 0 completed runs\n" + malformed, 1},
  };
  for (const auto& c : cases) {
    const SysopResult r = RunSysop(dir.path(), c.args);
    EXPECT_EQ(r.out, c.out) << c.args.back();
    EXPECT_EQ(r.status, c.status);
  }
  dir.Write("clean.dat", "03-07-202514:05:09CALLER ONE\r\n03-08-202514:05:09CALLER ONE\n");
  const SysopResult clean = RunSysop(dir.path(), {"register", "clean.dat", "--user", "CALLER ONE"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out,
            "caller      runs  first                last\n"
            "CALLER ONE     2  03-07-2025 14:05:09  03-08-2025 14:05:09\n"
            "1 caller, 2 completed runs\n");
  dir.Write("empty.dat", "");
  EXPECT_EQ(RunSysop(dir.path(), {"register", "empty.dat"}).out, "0 callers, 0 completed runs\n");
}

// The register's --user finds a caller as answers --user does: by the
// record's bytes or as the listing shows the name, letters in any case.
TEST(SysopRegister, UserIsFoundAsTheListingShowsIt) {
  ScratchDir dir;
  // ZO\x89 \x9aNAL: "Zoë Ünal" in code page 437.
  dir.Write("zarvo.dat", "01-02-202610:00:00Zo\x89 \x9anal\r\n01-03-202610:00:00ZOE UNAL\r\n");
  const std::string found = "caller    runs  first                last\n"
                            "Zo\xc3\xab \xc3\x9cnal     1  01-02-2026 10:00:00  01-02-2026 10:00:00\n"
                            "1 caller, 1 completed run\n";
  const struct {
    std::string typed, out;
  } cases[] = {
      {"Zo\xc3\xab \xc3\x9cnal", found},  // as listed, in UTF-8
      {"zo\xc3\xab \xc3\xbcnal", found},  // ü pairs with Ü
      {"ZO\x89 \x81NAL", found},          // the bytes of code page 437, folded
      {"Zoe Unal", "caller    runs  first                last\n"
                   "ZOE UNAL     1  01-03-2026 10:00:00  01-03-2026 10:00:00\n"
                   "1 caller, 1 completed run\n"},
      {"Zo", "0 callers, 0 completed runs\n"},
  };
  for (const auto& c : cases) {
    const SysopResult r = RunSysop(dir.path(), {"register", "--user", c.typed}, {"LANG=C.UTF-8"});
    EXPECT_EQ(r.out, c.out) << c.typed;
    EXPECT_EQ(r.status, 0) << r.err;
  }
  const SysopResult listed = RunSysop(dir.path(), {"register"}, {"LANG=C.UTF-8"});
  EXPECT_NE(listed.out.find("Zo\xc3\xab \xc3\x9cnal"), std::string::npos) << listed.out;
}

/// Whether the real door, started with `rule` as `user`, refuses the caller
/// on `reg`; the once-only refusal's date in *named.
bool DoorRefuses(const std::string& user, const std::string& rule, const std::string& reg,
                 std::string* named) {
  ScratchDir node;
  node.Write("zarvo.dat", reg);
  node.Write("ZARVO.QUE", "");
  node.Write("SFDOORS.DAT", DropFile(user, "2400", "1", "45", "FALSE"));
  DoorProcess::Options o;
  o.args = {rule};
  o.remotePty = true;
  DoorProcess door(node, o);
  EXPECT_EQ(door.Wait(), 0) << door.local();
  const std::string once = "You have already answered this questionaire on ";
  if (const size_t at = door.local().find(once); at != std::string::npos)
    *named = door.local().substr(at + once.size(), 10);
  return door.local().find("You have already answered") != std::string::npos;
}

/// The runs the report counts for `user` (0 when it lists no such caller).
int ReportedRuns(const ScratchDir& dir, const std::string& user, bool today) {
  std::vector<std::string> args = {"register", "--user", user};
  if (today) args.push_back("--today");
  const SysopResult r = RunSysop(dir.path(), args);
  EXPECT_LE(r.status, 1) << r.err;
  const std::string tail = " completed run";
  const size_t at = r.out.find(" callers, ") != std::string::npos ? r.out.find(" callers, ")
                                                                   : r.out.find(" caller, ");
  if (at == std::string::npos) return -1;
  const size_t from = r.out.find(", ", at) + 2;
  return std::stoi(r.out.substr(from, r.out.find(tail, from) - from));
}

// What the report says a caller did is what the door's /O and /D refuse.
TEST(SysopRegister, CountsWhatTheDoorsRulesRefuse) {
  const std::string today = Today();
  const std::string year = today.substr(6);
  const struct {
    std::string user, records;
  } cases[] = {
      {"TIME BAD", today + "1x:00:00TIME BAD\r\n"},
      {"DATE BAD", "13-45-" + year + "10:00:00DATE BAD\r\n"},
      {"SPACED", "01-02-" + year + " 0:00:00SPACED\r\n"},
      {"AFTER NUL", std::string("01-01-2026") + "10:00:00X\0Y\r\n01-01-202610:00:00AFTER NUL\r\n"},
      {"SHORT", "SHORT\r\n"},
      {"EMPTY", "01-01-202610:00:00\r\n"},
      {"LATER FIRST", "05-01-202610:00:00LATER FIRST\r\n01-01-202610:00:00LATER FIRST\r\n"},
      {"TODAY", "01-01-2026" "10:00:00TODAY\r\n" + today + "23:59:59TODAY"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.Write("zarvo.dat", c.records);
    std::string named;
    const bool once = DoorRefuses(c.user, "/O", c.records, &named);
    std::string unused;
    const bool daily = DoorRefuses(c.user, "/D", c.records, &unused);
    EXPECT_EQ(ReportedRuns(dir, c.user, false) > 0, once) << c.user;
    EXPECT_EQ(ReportedRuns(dir, c.user, true) > 0, daily) << c.user;
    const SysopResult r = RunSysop(dir.path(), {"register"});
    if (r.out.find("out of date order") != std::string::npos)
      EXPECT_NE(r.out.find("/O names " + named + " (zarvo.dat line 1)"), std::string::npos) << r.out;
    else
      EXPECT_TRUE(named.empty() || r.out.find(named) != std::string::npos) << c.user << r.out;
  }
}

TEST(SysopRegister, ReadsSeveralRegistersFirstAndLastByTime) {
  ScratchDir dir;
  dir.Write("node1.dat", "05-01-202610:00:00ALICE\r\n01-01-202609:00:00BOB\r\n");
  dir.Write("node2.dat", "02-01-202610:00:00ALICE\r\n07-01-202610:00:00ALICE\r\n");
  const SysopResult r = RunSysop(dir.path(), {"register", "node1.dat", "node2.dat"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "caller  runs  first                last\n"
            "ALICE      3  02-01-2026 10:00:00  07-01-2026 10:00:00\n"
            "BOB        1  01-01-2026 09:00:00  01-01-2026 09:00:00\n"
            "2 callers, 4 completed runs\n"
            "ALICE: records out of date order; /O names 05-01-2026 (node1.dat line 1), the "
            "earliest is 02-01-2026 10:00:00 (node2.dat line 1)\n");
}

}  // namespace
}  // namespace zarvo::test
