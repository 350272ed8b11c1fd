// SPDX-License-Identifier: MIT
// The results shown to the caller after a run (ZARVO_RESULTS=after or
// /RESULTS), through the real door and a caller's pty: what is counted,
// how it fits the screen, and a reading that cannot be done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

const std::string kScript =
    " Do you own a modem?\r\n"
    "!Y N\r\n"
    " Its speed?\r\n"
    "!300 1200 2400\r\n"
    " Tell us more.\r\n"
    "E\r\n";
// CALLER ONE's own run: Y, 1200, an essay.
const std::string kKeys = "Y\r1200\rhello\r\r";

const std::string kPause = "Press ENTER to continue ";

std::string Header(const std::string& name, const std::string& stamp) {
  return " \r\n" + std::string(80, '-') + "\r\n" + name + " " + stamp + "\r\n";
}

/// One run in a fixture file.
struct FixtureRun {
  std::string file, name, stamp;
  std::string modem, speed;  // empty: the run ended before that answer
  bool counts = true;        // false: the file holds it in a form the door must doubt
  std::string odd;           // lines written instead of the usual ones
};

std::string Block(const FixtureRun& r) {
  std::string b = Header(r.name, r.stamp);
  if (!r.odd.empty()) return b + r.odd;
  if (r.modem.empty()) return b;
  b += "1.     " + r.modem + "\r\n";
  if (r.speed.empty()) return b;
  return b + "2.     " + r.speed + "\r\n3.     fine\r\n    \r\n";
}

/// The counts the door should show, as the test works them out: each
/// caller's latest complete run that counts, CALLER ONE's own included.
std::map<std::string, uint64_t> Expected(const std::vector<FixtureRun>& runs, uint64_t* callers) {
  std::map<std::string, const FixtureRun*> latest;
  for (const FixtureRun& r : runs) {
    if (!r.counts || r.speed.empty()) continue;
    const FixtureRun*& l = latest[r.name];
    // Door stamps sort as yyyy, then mm-dd, then the time.
    auto key = [](const FixtureRun* x) { return x->stamp.substr(6, 4) + x->stamp.substr(0, 5) + x->stamp.substr(10); };
    if (!l || key(&r) >= key(l)) l = &r;
  }
  // The run just played is CALLER ONE's latest.
  latest.erase("CALLER ONE");
  std::map<std::string, uint64_t> counts;
  for (const char* a : {"1 Y", "1 N", "2 300", "2 1200", "2 2400"}) counts[a] = 0;
  for (const auto& [name, r] : latest) {
    ++counts["1 " + r->modem];
    ++counts["2 " + r->speed];
  }
  ++counts["1 Y"];
  ++counts["2 1200"];
  *callers = latest.size() + 1;
  return counts;
}

/// The results part of what the caller saw, pauses taken out, as lines.
std::vector<std::string> ResultLines(const std::string& remote) {
  std::string s = remote.substr(std::min(remote.find("Results so far: "), remote.size()));
  const size_t end = s.find(kReturnMessage);
  s = s.substr(0, end);
  for (size_t at; (at = s.find(kPause)) != std::string::npos;) s.erase(at, kPause.size());
  std::vector<std::string> lines;
  for (size_t at = 0; at < s.size();) {
    const size_t lf = s.find("\r\n", at);
    if (lf == std::string::npos) break;
    lines.push_back(s.substr(at, lf - at));
    at = lf + 2;
  }
  return lines;
}

/// "question answer" -> count, from the rows shown; the callers in *callers.
std::map<std::string, uint64_t> Shown(const std::vector<std::string>& lines, uint64_t* callers,
                                      std::map<std::string, uint64_t>* percents) {
  std::map<std::string, uint64_t> counts;
  std::string question;
  *callers = 0;
  for (const std::string& line : lines) {
    if (line.starts_with("Results so far: ")) *callers = std::stoull(line.substr(16));
    if (!line.empty() && line[0] >= '1' && line[0] <= '9') question = line.substr(0, line.find('.'));
    if (!line.starts_with("  ")) continue;
    std::istringstream in(line);
    std::string answer, percent;
    uint64_t count = 0;
    in >> answer >> count >> percent;
    counts[question + " " + answer] = count;
    (*percents)[question + " " + answer] = std::stoull(percent);
  }
  return counts;
}

struct Door {
  int status = -1;
  std::string remote, local;
  double seconds = 0;
};

Door RunDoor(const NodeDir& node, const std::map<std::string, std::string>& env,
             std::vector<std::string> args = {}, const std::string& keys = kKeys + "\r\r\r\r") {
  DoorProcess::Options o;
  o.remotePty = true;
  o.env = env;
  o.args = std::move(args);
  DoorProcess door(node.dir, o);
  EXPECT_TRUE(door.WaitRemote("Do you own a modem?"));
  const double start = MonotonicSeconds();
  door.SendRemote(keys);
  Door d;
  d.status = door.Wait(30);
  d.seconds = MonotonicSeconds() - start;
  d.remote = door.remote();
  d.local = door.local();
  return d;
}

TEST(ResultsE2E, EachCallersLatestCompletedRunCountsOnce) {
  const std::string forged =
      // A run written without the indent that ended inside its essay, and
      // the header its caller typed there with made-up answers after it.
      "1. N\r\n2. 300\r\n3. text\r\n \r\n" + std::string(80, '-') + "\r\nFORGER 12-21-2026 10:00:00\r\n1. N\r\n2. 300\r\n3. x\r\n\r\n";
  struct Case {
    const char* name;
    std::vector<FixtureRun> runs;
    std::string from;  // ZARVO_RESULTS_FROM; empty: the node's own file
  };
  const Case cases[] = {
      {"several callers",
       {{"ZARVO.ANS", "ANN", "12-20-2026 10:00:00", "Y", "2400", true, ""},
        {"ZARVO.ANS", "BOB", "12-20-2026 11:00:00", "N", "300", true, ""},
        {"ZARVO.ANS", "CY", "12-20-2026 12:00:00", "Y", "2400", true, ""}},
       ""},
      {"one caller twice, and CALLER ONE before",
       {{"ZARVO.ANS", "BOB", "12-20-2026 11:00:00", "N", "300", true, ""},
        {"ZARVO.ANS", "CALLER ONE", "12-20-2026 11:30:00", "N", "2400", true, ""},
        {"ZARVO.ANS", "BOB", "12-21-2026 09:00:00", "Y", "1200", true, ""}},
       ""},
      {"an unfinished run",
       {{"ZARVO.ANS", "ANN", "12-20-2026 10:00:00", "Y", "2400", true, ""},
        {"ZARVO.ANS", "DAN", "12-20-2026 10:05:00", "N", "", true, ""},
        {"ZARVO.ANS", "ANN", "12-22-2026 10:00:00", "N", "", true, ""}},
       ""},
      {"per-node files by a pattern",
       {{"ZARVO.1.ANS", "ANN", "12-20-2026 10:00:00", "Y", "2400", true, ""},
        {"ZARVO.2.ANS", "BOB", "12-20-2026 11:00:00", "N", "300", true, ""},
        {"ZARVO.2.ANS", "ANN", "12-21-2026 11:00:00", "N", "300", true, ""},
        {"OTHER.ANS", "CY", "12-21-2026 11:00:00", "N", "300", false, ""}},
       "ZARVO.*.ANS ZARVO.ANS"},
      {"a bad block and a forged one",
       {{"ZARVO.ANS", "ANN", "12-20-2026 10:00:00", "Y", "2400", true, ""},
        {"ZARVO.ANS", "EVE", "12-20-2026 11:00:00", "N", "300", false,
         "1.     N\r\n2.     300\r\n9.     N\r\n3.     x\r\n    \r\n"},
        {"ZARVO.ANS", "ZED", "12-20-2026 12:00:00", "N", "", false, forged}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("2400", kScript);
    std::map<std::string, std::string> files;
    for (const FixtureRun& r : c.runs) files[r.file] += Block(r);
    for (const auto& [name, bytes] : files) node.dir.Write(name, bytes);
    std::map<std::string, std::string> env = {{"ZARVO_RESULTS", "after"}};
    if (!c.from.empty()) env["ZARVO_RESULTS_FROM"] = c.from;
    const Door d = RunDoor(node, env);
    EXPECT_EQ(d.status, 0);
    EXPECT_TRUE(node.Registered());
    uint64_t callers = 0, shownCallers = 0;
    const auto expected = Expected(c.runs, &callers);
    std::map<std::string, uint64_t> percents;
    EXPECT_EQ(Shown(ResultLines(d.remote), &shownCallers, &percents), expected) << d.remote;
    EXPECT_EQ(shownCallers, callers);
    // Each share is of the callers who answered that question.
    for (const auto& [key, count] : expected)
      EXPECT_EQ(percents[key], (count * 100 + callers / 2) / callers) << key;
    // Essays are never shown to callers.
    EXPECT_EQ(d.remote.find("fine"), std::string::npos);
    EXPECT_EQ(d.remote.find("3. Tell us more."), std::string::npos);
    EXPECT_TRUE(d.remote.ends_with(kReturnMessage));
  }
}

// The screen: one small case in full, at 80 and at 40 columns, with and
// without graphics, and a pause after each screenful.
TEST(ResultsE2E, TheScreenFitsTheCallersWidth) {
  const std::string others = Header("ANN", "12-20-2026 10:00:00") + "1.     Y\r\n2.     2400\r\n3.     \r\n";
  struct Case {
    const char* name;
    std::string graphics, screen;
    size_t width;
    char barByte;
  };
  const Case cases[] = {
      {"80 columns, plain", "FALSE", "", 80, '#'},
      {"80 columns, graphics", "TRUE", "", 80, '\xdb'},
      {"40 columns, plain", "FALSE", "40x24", 40, '#'},
      {"40 columns, graphics", "TRUE", "40x24", 40, '\xdb'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("2400", kScript);
    node.dir.Write("SFDOORS.DAT", DropFile("CALLER ONE", "2400", "1", "45", c.graphics));
    node.dir.Write("ZARVO.ANS", others);
    std::map<std::string, std::string> env = {{"ZARVO_RESULTS", "after"}};
    if (!c.screen.empty()) env["ZARVO_SCREEN"] = c.screen;
    const Door d = RunDoor(node, env);
    EXPECT_EQ(d.status, 0);
    const auto lines = ResultLines(d.remote);
    ASSERT_EQ(lines.size(), 10u) << d.remote;
    for (const std::string& line : lines) EXPECT_LT(line.size(), c.width) << line;
    // Each question's labels as wide as its widest; the bar has the rest of
    // the line, the last column left free. Two callers: a full bar for 2,
    // half of one for 1, none for 0.
    const size_t bar1 = c.width - 1 - (2 + 1 + 1 + 1 + 1 + 4 + 1);
    const size_t bar2 = c.width - 1 - (2 + 4 + 1 + 1 + 1 + 4 + 1);
    const std::string full(bar1, c.barByte), half((bar2 + 1) / 2, c.barByte);
    const std::vector<std::string> want = {
        "Results so far: 2 callers",
        " ",
        "1. Do you own a modem?",
        "  Y 2 100% " + full,
        "  N 0   0%",
        " ",
        "2. Its speed?",
        "  300  0   0%",
        "  1200 1  50% " + half,
        "  2400 1  50% " + half,
    };
    EXPECT_EQ(lines, want);
    // The local screen shows the same.
    EXPECT_NE(d.local.find("  Y 2 100% " + full + "\r\n"), std::string::npos);
  }
  {
    SCOPED_TRACE("a pause after each screenful");
    NodeDir node("2400", kScript);
    node.dir.Write("ZARVO.ANS", others);
    const Door d = RunDoor(node, {{"ZARVO_RESULTS", "after"}, {"ZARVO_SCREEN", "40x5"}});
    EXPECT_EQ(d.status, 0);
    const std::string& results = d.remote;  // the script has no pause of its own
    // 11 lines (a blank one first) on screens of 4 lines and the prompt.
    size_t pauses = 0;
    for (size_t at = results.find(kPause); at != std::string::npos; at = results.find(kPause, at + 1))
      ++pauses;
    EXPECT_EQ(pauses, 3u) << results;
    EXPECT_NE(results.find(" \r\nResults so far: 2 callers\r\n \r\n1. Do you own a modem?\r\n" + kPause),
              std::string::npos)
        << results;
  }
}

// Shown with ZARVO_RESULTS=after or /RESULTS; never with ZARVO_RESULTS=never
// or when unset.
TEST(ResultsE2E, TheSettingAndTheSwitch) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    bool shown;
  };
  const Case cases[] = {
      {"unset", {}, {}, false},
      {"after", {{"ZARVO_RESULTS", "after"}}, {}, true},
      {"/RESULTS", {}, {"/results"}, true},
      {"never", {{"ZARVO_RESULTS", "never"}}, {"/RESULTS"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("2400", kScript);
    const Door d = RunDoor(node, c.env, c.args, kKeys + "\r");
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.remote.find("Results so far: 1 caller\r\n") != std::string::npos, c.shown);
    EXPECT_TRUE(d.remote.ends_with((c.shown ? kPause : "hello\r\n\r\n") + kReturnMessage)) << d.remote;
  }
}

// A file that cannot be read, and one whose reading does not end: the
// caller is told, the run ends as always, within the time allowed.
TEST(ResultsE2E, AReadingThatFailsOrStallsEndsTheRunNormally) {
  struct Case {
    const char* name;
    std::string from;
    bool fifo;
  };
  const Case cases[] = {
      {"a missing file", "NOWHERE.ANS", false},
      {"a file no one writes to", "STALLED.ANS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("2400", kScript);
    if (c.fifo) {
      ASSERT_EQ(mkfifo((node.dir.path() + "/STALLED.ANS").c_str(), 0600), 0);
    }
    const Door d = RunDoor(node,
                           {{"ZARVO_RESULTS", "after"},
                            {"ZARVO_RESULTS_FROM", c.from},
                            {"ZARVO_RESULTS_SECONDS", "1"}},
                           {}, kKeys);
    EXPECT_EQ(d.status, 0);
    EXPECT_TRUE(node.Registered());
    EXPECT_TRUE(d.remote.ends_with("hello\r\n\r\nResults are not available right now.\r\n" +
                                   kReturnMessage))
        << d.remote;
    EXPECT_LT(d.seconds, 5.0);
    EXPECT_NE(node.Answers().find("1.     Y\r\n2.     1200\r\n"), std::string::npos);
  }
}

// A run is complete once recorded: the caller's Ctrl-C at the results'
// pause ends the door as always, and the completion hook is told so.
TEST(ResultsE2E, CtrlCWhileReadingTheResultsKeepsTheRunComplete) {
  NodeDir node("2400", kScript);
  const Door d = RunDoor(node,
                         {{"ZARVO_RESULTS", "after"},
                          {"ZARVO_ON_ANSWERS", "echo \"$ZARVO_EVENT $ZARVO_REASON.\" > event.txt"}},
                         {}, kKeys + "\x03");
  EXPECT_EQ(d.status, 0);
  EXPECT_TRUE(node.Registered());
  EXPECT_TRUE(d.remote.ends_with(kPause + kReturnMessage)) << d.remote;
  const double due = MonotonicSeconds() + 10;
  // The hook's line is whole once it ends with its line end.
  std::string event;
  while (!event.ends_with("\n") && MonotonicSeconds() < due) {
    usleep(20000);
    event = node.dir.Exists("event.txt") ? node.dir.Read("event.txt") : "";
  }
  EXPECT_EQ(event, "completed .\n");
}

}  // namespace
}  // namespace zarvo::test
