// SPDX-License-Identifier: MIT
// Runs that the real door took up after a dropped line (ZARVO_RESUME=on),
// read by zarvo-sysop as one run each: the JSON's parts, the listing's
// note, the summary's counts, and the findings for a continuation that has
// no earlier block of its caller.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "sim_platform.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

using json = nlohmann::json;

const std::string kScript =
    " First: Y or N?\r\n"
    "!Y N\r\n"
    " Second: colour?\r\n"
    ":\r\n"
    ";\r\n"
    " Third: tell us.\r\n"
    "E\r\n"
    "@end\r\n"
    " Fourth: A B C\r\n"
    "!A B C\r\n";

/// One call: the caller answers the resume question with `resume` (when
/// set), types `keys`, and hangs up once the caller's screen shows
/// `hangUpAt` (when set).
struct Call {
  std::string user, clock, resume, keys, hangUpAt;
};

void Play(const ScratchDir& node, const Call& c) {
  node.Write("SFDOORS.DAT", DropFile(c.user, "2400", "1", "45", "FALSE"));
  DoorProcess::Options o;
  o.remotePty = true;
  o.env = {{"ZARVO_RESUME", "on"}};
  o.wrapper = FakeClock(c.clock);
  DoorProcess door(node, o);
  if (!c.resume.empty()) {
    ASSERT_TRUE(door.WaitRemote("(Y/N) ")) << door.remote();
    door.SendRemote(c.resume);
  }
  ASSERT_TRUE(door.WaitRemote(c.resume.empty() ? "First: Y or N?" : c.resume + "\r\n")) << door.remote();
  door.SendRemote(c.keys);
  if (!c.hangUpAt.empty()) {
    ASSERT_TRUE(door.WaitRemote(c.hangUpAt)) << door.remote();
    door.HangUp();
  }
  door.Wait();
}

std::vector<json> JsonRuns(const std::string& out) {
  std::vector<json> runs;
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    runs.push_back(json::parse(out.substr(at, end - at)));
    at = end + 1;
  }
  return runs;
}

TEST(ContinuedRuns, EachRunTakenUpIsReadAsOneWithItsParts) {
  ScratchDir node;
  node.Write("ZARVO.QUE", kScript);
  // ANN drops at question 2 and takes it up; BOB answers in between; CY
  // takes the run up twice. What each typed, answer by answer:
  const std::vector<Call> calls = {
      {"ANN", "2026-12-20 10:00:00", "", "Y\r", "Second: colour?"},
      {"BOB", "2026-12-20 10:01:00", "", "N\rred\r\rbob's\r\rB\r", ""},
      {"ANN", "2026-12-20 10:05:00", "Y", "blue\r\rann's\r\rA\r", ""},
      {"CY", "2026-12-20 10:06:00", "", "Y\r", "Second: colour?"},
      {"CY", "2026-12-20 10:07:00", "Y", "green\r", "Press ENTER to continue "},
      {"CY", "2026-12-20 10:08:00", "Y", "\rcy's\r\rC\r", ""},
  };
  for (const Call& c : calls) Play(node, c);
  struct Want {
    std::string user, date, time;
    std::vector<std::string> partTimes;
    std::vector<std::string> answers;  // questions 1, 2, 4 and the essay
  };
  const std::vector<Want> want = {
      {"BOB", "12-20-2026", "10:01:00", {}, {"N", "red", "bob's", "B"}},
      {"ANN", "12-20-2026", "10:00:00", {"10:00:00", "10:05:00"}, {"Y", "blue", "ann's", "A"}},
      {"CY", "12-20-2026", "10:06:00", {"10:06:00", "10:07:00", "10:08:00"}, {"Y", "green", "cy's", "C"}},
  };
  const SysopResult r = RunSysop(node.path(), {"answers", "--json"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const auto runs = JsonRuns(r.out);
  ASSERT_EQ(runs.size(), want.size()) << r.out;
  for (size_t i = 0; i < want.size(); ++i) {
    const json& run = runs[i];
    const Want& w = want[i];
    SCOPED_TRACE(w.user);
    EXPECT_EQ(run["user"], w.user);
    EXPECT_EQ(run["date"], w.date);
    EXPECT_EQ(run["time"], w.time);
    EXPECT_TRUE(run["complete"].get<bool>());
    EXPECT_EQ(run["flags"], json::array());
    if (w.partTimes.empty()) {
      EXPECT_FALSE(run.contains("parts"));
    } else {
      ASSERT_TRUE(run.contains("parts"));
      ASSERT_EQ(run["parts"].size(), w.partTimes.size());
      for (size_t p = 0; p < w.partTimes.size(); ++p) EXPECT_EQ(run["parts"][p]["time"], w.partTimes[p]);
    }
    std::vector<std::string> got;
    for (const json& e : run["entries"]) {
      if (e.contains("accepted")) got.push_back(e["accepted"]);
      if (e.contains("text")) got.push_back(e["text"]);
    }
    EXPECT_EQ(got, (std::vector<std::string>{w.answers[0], w.answers[1], w.answers[2], w.answers[3]}));
  }
  // The summary counts each run once.
  const SysopResult s = RunSysop(node.path(), {"answers", "--summary"});
  EXPECT_EQ(s.status, 0) << s.out << s.err;
  EXPECT_EQ(s.out.substr(0, s.out.find(';')), "3 runs by 3 callers, 3 complete, 0 flagged") << s.out;
  EXPECT_NE(s.out.find("   answered by 3\n   Y  2   67%"), std::string::npos) << s.out;
  // The listing says where the run went on.
  const SysopResult l = RunSysop(node.path(), {"answers"});
  EXPECT_NE(l.out.find("CY  12-20-2026 10:06:00  (ZARVO.ANS line "), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("  in 3 parts, continued at line "), std::string::npos) << l.out;
}

TEST(ContinuedRuns, AContinuationWithoutItsCallersBlockIsAFinding) {
  const std::string rule = " \r\n" + std::string(80, '-') + "\r\n";
  struct Case {
    const char* name;
    std::string file, finding;
  };
  const Case cases[] = {
      {"the earlier block is missing",
       rule + "ANN 12-20-2026 10:05:00\r\n(continued from 12-20-2026 10:00:00)\r\n2.     blue\r\n",
       "its continuation line names the header 12-20-2026 10:00:00, which no earlier block of this "
       "caller has: not joined"},
      {"it names another caller's block",
       rule + "BOB 12-20-2026 10:00:00\r\n1.     Y\r\n" + rule +
           "ANN 12-20-2026 10:05:00\r\n(continued from 12-20-2026 10:00:00)\r\n2.     blue\r\n",
       "its continuation line names the header 12-20-2026 10:00:00 of BOB, another caller: not "
       "joined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir node;
    node.Write("ZARVO.QUE", kScript);
    node.Write("ZARVO.ANS", c.file);
    const SysopResult r = RunSysop(node.path(), {"answers", "--json"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    bool found = false;
    for (const json& run : JsonRuns(r.out)) {
      EXPECT_FALSE(run.contains("parts"));
      if (run["user"] != "ANN") continue;
      for (const json& f : run["flags"]) found = found || f == c.finding;
    }
    EXPECT_TRUE(found) << r.out;
  }
}

// check warns of an unfinished run that a changed script no longer lets a
// caller take up; the run is written now, on the real clock.
TEST(ContinuedRuns, CheckWarnsWhenTheScriptChangedUnderAnUnfinishedRun) {
  ScratchDir node;
  node.Write("ZARVO.QUE", kScript);
  {
    node.Write("SFDOORS.DAT", DropFile("ANN", "2400", "1", "45", "FALSE"));
    DoorProcess::Options o;
    o.remotePty = true;
    o.env = {{"ZARVO_RESUME", "on"}};
    DoorProcess door(node, o);
    ASSERT_TRUE(door.WaitRemote("First: Y or N?"));
    door.SendRemote("Y\r");
    ASSERT_TRUE(door.WaitRemote("Second: colour?"));
    door.HangUp();
    door.Wait();
  }
  const std::string changed = "@a new note\r\n" + kScript;
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> env;
    bool warned;
  };
  const Case cases[] = {
      {"the script as it was", kScript, {"LANG=C", "ZARVO_RESUME=on"}, false},
      {"a changed script", changed, {"LANG=C", "ZARVO_RESUME=on"}, true},
      {"a changed script, runs not taken up", changed, {"LANG=C"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    node.Write("ZARVO.QUE", c.script);
    const SysopResult r = RunSysop(node.path(), {"check"}, c.env);
    EXPECT_EQ(r.out.find("ZARVO.ANS:1: warning: the unfinished run of ANN (") != std::string::npos,
              c.warned)
        << r.out << r.err;
    EXPECT_EQ(r.out.find(") no longer fits the script, which changed since: it is not offered to go on\n") !=
                  std::string::npos,
              c.warned);
  }
}

}  // namespace
}  // namespace zarvo::test
