// SPDX-License-Identifier: MIT
// A caller whose line dropped takes the questionnaire up again where it
// stopped (ZARVO_RESUME=on), through the real door and a caller's pty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace zarvo::test {
namespace {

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

const std::string kHeaderRule = " \r\n" + std::string(80, '-') + "\r\n";

/// One run of the door for CALLER ONE on a caller's pty: `keys` typed once
/// `waitFor` shows (nothing to wait for when empty); the caller hangs up
/// when `hangUpAt` shows, else the run goes to its end.
struct Played {
  int status = -1;
  std::string remote;
};
Played Play(const NodeDir& node, const std::vector<std::pair<std::string, std::string>>& steps,
            const std::string& hangUpAt = "", std::vector<std::string> args = {},
            std::map<std::string, std::string> env = {{"ZARVO_RESUME", "on"}},
            std::vector<std::string> wrapper = {}) {
  DoorProcess::Options o;
  o.remotePty = true;
  o.args = std::move(args);
  o.env = std::move(env);
  o.wrapper = std::move(wrapper);
  DoorProcess door(node.dir, o);
  for (const auto& [wait, keys] : steps) {
    if (!wait.empty()) {
      EXPECT_TRUE(door.WaitRemote(wait)) << wait << "\n" << door.remote();
    }
    door.SendRemote(keys);
  }
  if (!hangUpAt.empty()) {
    EXPECT_TRUE(door.WaitRemote(hangUpAt)) << hangUpAt << "\n" << door.remote();
    door.HangUp();
  }
  Played p;
  p.status = door.Wait();
  p.remote = door.remote();
  return p;
}

/// The header stamps ("mm-dd-yyyy hh:mm:ss") of CALLER ONE's blocks, in order.
std::vector<std::string> Stamps(const NodeDir& node) {
  std::vector<std::string> stamps;
  const std::string file = node.dir.Read("ZARVO.ANS");
  const std::string start = kHeaderRule + "CALLER ONE ";
  for (size_t at = file.find(start); at != std::string::npos; at = file.find(start, at + 1))
    stamps.push_back(file.substr(at + start.size(), 19));
  return stamps;
}

/// The answer file's blocks without their headers.
std::vector<std::string> Bodies(const NodeDir& node) {
  std::vector<std::string> bodies;
  const std::string file = node.dir.Read("ZARVO.ANS");
  size_t at = file.find(kHeaderRule);
  while (at != std::string::npos) {
    const size_t body = file.find("\r\n", at + kHeaderRule.size()) + 2;
    const size_t next = file.find(kHeaderRule, body);
    bodies.push_back(file.substr(body, next == std::string::npos ? std::string::npos : next - body));
    at = next;
  }
  return bodies;
}

std::string Prompt(const std::string& stamp) {
  return "You left this questionnaire unfinished on " + stamp.substr(0, 10) + " at " +
         stamp.substr(11) + ". Continue where you left off? (Y/N) ";
}

const std::string kNotice = "Pressing ^C (Control C at the same time) terminates ZARVO...\r\n";

/// What the caller sees after the greeting.
std::string AfterNotice(const std::string& remote) {
  const size_t at = remote.find(kNotice);
  return at == std::string::npos ? "<no notice>" : remote.substr(at + kNotice.size());
}

// Each first run leaves an unfinished block; the second takes it up with Y
// and sees only what comes after the last finished entry (an essay cut
// mid-way is asked again from its start), numbered as it would have been.
TEST(ResumeE2E, TakesUpARunWhereTheLineDropped) {
  struct Case {
    const char* name;
    std::string keys, hangUpAt;  // the first run
    std::string firstBody;       // what it left
    std::string secondKeys;
    std::string secondScreen;  // after the prompt's Y
    std::string secondBody;    // after the continuation line
  };
  const std::string fromSecond = "Second: colour?\r\nblue\r\nPress ENTER to continue ";
  const std::string fromThird = "Third: tell us.\r\nline one\r\n\r\nFourth: A B C\r\nA\r\n";
  const Case cases[] = {
      {"at a question", "Y\rbl", "colour?\r\nbl", "1.     Y\r\n2. \r\n", "blue\r\rline one\r\rA\r",
       fromSecond + fromThird, "2.     blue\r\n3.     line one\r\n    \r\nend \r\n4.     A\r\n"},
      {"inside an essay", "Y\rblue\r\rpart one\r", "part one\r\n",
       "1.     Y\r\n2.     blue\r\n3.     part one\r\n", "\rline one\r\rA\r",
       "Press ENTER to continue " + fromThird,
       "3.     line one\r\n    \r\nend \r\n4.     A\r\n"},
      {"at a pause", "Y\rblue\r", "Press ENTER to continue ", "1.     Y\r\n2.     blue\r\n",
       "\rline one\r\rA\r", "Press ENTER to continue " + fromThird,
       "3.     line one\r\n    \r\nend \r\n4.     A\r\n"},
      {"after a rejected answer", "Y\rblue\r\rline one\r\rD\rE", "Invalid Response",
       "1.     Y\r\n2.     blue\r\n3.     line one\r\n    \r\nend \r\n4.     D\r\n", "A\r",
       "Fourth: A B C\r\nA\r\n", "4.     A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("2400", kScript);
    Played first = Play(node, {{"First: Y or N?", c.keys}}, c.hangUpAt);
    EXPECT_EQ(first.status, 2);
    ASSERT_EQ(Bodies(node).size(), 1u);
    EXPECT_EQ(Bodies(node)[0], c.firstBody);
    EXPECT_FALSE(node.Registered());
    const std::string stamp = Stamps(node).at(0);
    Played second = Play(node, {{"(Y/N) ", "Y"}, {"Y\r\n", c.secondKeys}});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(AfterNotice(second.remote), Prompt(stamp) + "Y\r\n" + c.secondScreen + kReturnMessage);
    const auto bodies = Bodies(node);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1], "(continued from " + stamp + ")\r\n" + c.secondBody);
    EXPECT_TRUE(node.Registered());
  }
}

const std::string kWholeScreen =
    "First: Y or N?\r\nY\r\nSecond: colour?\r\nblue\r\nPress ENTER to continue "
    "Third: tell us.\r\nline one\r\n\r\nFourth: A B C\r\nA\r\n";
const std::string kWholeKeys = "Y\rblue\r\rline one\r\rA\r";
const std::string kWholeBody = "1.     Y\r\n2.     blue\r\n3.     line one\r\n    \r\nend \r\n4.     A\r\n";

// N starts afresh as today; a hang-up at the question writes nothing; a
// run that never reached an answer, a finished one and one the sysop
// stopped are not offered.
TEST(ResumeE2E, WhatIsNotTakenUp) {
  {
    SCOPED_TRACE("N");
    NodeDir node("2400", kScript);
    Play(node, {{"First: Y or N?", "Y\r"}}, "Second: colour?");
    Played second = Play(node, {{"(Y/N) ", "n"}, {"N\r\n", kWholeKeys}});
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(AfterNotice(second.remote).ends_with("(Y/N) N\r\n" + kWholeScreen + kReturnMessage));
    ASSERT_EQ(Bodies(node).size(), 2u);
    EXPECT_EQ(Bodies(node)[1], kWholeBody);
  }
  {
    SCOPED_TRACE("a hang-up at the question");
    NodeDir node("2400", kScript);
    Play(node, {{"First: Y or N?", "Y\r"}}, "Second: colour?");
    const std::string before = node.dir.Read("ZARVO.ANS");
    Played second = Play(node, {}, "(Y/N) ");
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(node.dir.Read("ZARVO.ANS"), before);
  }
  struct Case {
    const char* name;
    std::function<void(const NodeDir&)> firstRun;
  };
  const Case cases[] = {
      {"before the first question",
       [](const NodeDir& node) { Play(node, {}, "First: Y or N?"); }},
      {"a finished run", [](const NodeDir& node) { Play(node, {{"First: Y or N?", kWholeKeys}}); }},
      {"the sysop's abort",
       [](const NodeDir& node) {
         DoorProcess::Options o;
         o.remotePty = true;
         o.env = {{"ZARVO_RESUME", "on"}};
         DoorProcess door(node.dir, o);
         ASSERT_TRUE(door.WaitRemote("First: Y or N?"));
         door.SendRemote("Y\r");
         ASSERT_TRUE(door.WaitRemote("Second: colour?"));
         door.SendLocal("\x03");
         EXPECT_EQ(door.Wait(), 0);
         EXPECT_EQ(Bodies(node).at(0), "1.     Y\r\n(aborted by the sysop)\r\n");
       }},
      {"another caller's unfinished run",
       [](const NodeDir& node) {
         node.dir.Write("ZARVO.ANS", kHeaderRule + "CALLER TWO 12-20-2026 10:00:00\r\n1.     Y\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("2400", kScript);
    c.firstRun(node);
    const size_t blocks = Bodies(node).size();
    Played second = Play(node, {{"First: Y or N?", kWholeKeys}});
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(AfterNotice(second.remote), kWholeScreen + kReturnMessage);
    ASSERT_EQ(Bodies(node).size(), blocks + 1);
    EXPECT_EQ(Bodies(node).back(), kWholeBody);
  }
}

// The age and the script's changes decide from the file alone: the clock
// stands at 12-26-2026 12:00:00.
TEST(ResumeE2E, OldBlocksAndChangedScriptsAreNotOffered) {
  const std::vector<std::string> clock = FakeClock("2026-12-26 12:00:00");
  struct Case {
    const char* name;
    std::string stamp, body;
    std::map<std::string, std::string> env;
    bool offered;
  };
  const std::map<std::string, std::string> on = {{"ZARVO_RESUME", "on"}};
  const Case cases[] = {
      {"a minute short of a week", "12-19-2026 12:01:00", "1.     Y\r\n", on, true},
      {"a week old", "12-19-2026 12:00:00", "1.     Y\r\n", on, false},
      {"two days old, one day allowed", "12-24-2026 12:00:00", "1.     Y\r\n",
       {{"ZARVO_RESUME", "on"}, {"ZARVO_RESUME_DAYS", "1"}}, false},
      {"a note the script no longer has", "12-26-2026 11:00:00", "1.     Y\r\n2.     blue\r\nold note \r\n",
       on, false},
      {"an answer today's list refuses", "12-26-2026 11:00:00", "1.     X\r\n2.     blue\r\n",
       on, false},
      {"off", "12-26-2026 11:00:00", "1.     Y\r\n", {{"ZARVO_RESUME", "off"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeDir node("2400", kScript);
    node.dir.Write("ZARVO.ANS", kHeaderRule + "CALLER ONE " + c.stamp + "\r\n" + c.body);
    Played run = c.offered ? Play(node, {{"(Y/N) ", "Y"}, {"Y\r\n", "blue\r\rline one\r\rA\r"}}, "", {}, c.env, clock)
                           : Play(node, {{"First: Y or N?", kWholeKeys}}, "", {}, c.env, clock);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(AfterNotice(run.remote).find("(Y/N)") != std::string::npos, c.offered);
    EXPECT_EQ(Bodies(node).back().starts_with("(continued from " + c.stamp + ")\r\n2.     blue\r\n"),
              c.offered);
  }
}

// A run taken up twice: each part names the one before it, and the third
// goes on after what the first two answered.
TEST(ResumeE2E, TwoResumesInARow) {
  NodeDir node("2400", kScript);
  Play(node, {{"First: Y or N?", "Y\r"}}, "Second: colour?");
  Play(node, {{"(Y/N) ", "Y"}, {"Second: colour?", "blue\r"}}, "Press ENTER to continue ");
  const auto stamps = Stamps(node);
  ASSERT_EQ(stamps.size(), 2u);
  Played third = Play(node, {{"(Y/N) ", "y"}, {"Y\r\n", "\rline one\r\rA\r"}});
  EXPECT_EQ(third.status, 0);
  EXPECT_EQ(AfterNotice(third.remote),
            Prompt(stamps[1]) + "Y\r\nPress ENTER to continue Third: tell us.\r\nline one\r\n\r\n"
                                "Fourth: A B C\r\nA\r\n" + kReturnMessage);
  const auto bodies = Bodies(node);
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0], "1.     Y\r\n2. \r\n");  // the held number on a line of its own
  EXPECT_EQ(bodies[1], "(continued from " + stamps[0] + ")\r\n2.     blue\r\n");
  EXPECT_EQ(bodies[2], "(continued from " + stamps[1] + ")\r\n3.     line one\r\n    \r\nend \r\n4.     A\r\n");
  // A finished run is not offered again.
  Played fourth = Play(node, {{"First: Y or N?", kWholeKeys}});
  EXPECT_EQ(AfterNotice(fourth.remote), kWholeScreen + kReturnMessage);
}

// /O and /D look at the register alone: an unfinished run left no record,
// so the caller is let in and offered the rest; once it is finished, the
// caller is refused as always.
TEST(ResumeE2E, OnceOnlyAndOnceADayJudgeTheFinishedRun) {
  for (const char* rule : {"/O", "/D"}) {
    SCOPED_TRACE(rule);
    NodeDir node("2400", kScript);
    Play(node, {{"First: Y or N?", "Y\r"}}, "Second: colour?", {rule});
    Played second = Play(node, {{"(Y/N) ", "Y"}, {"Y\r\n", "blue\r\rline one\r\rA\r"}}, "", {rule});
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(node.Registered());
    Played third = Play(node, {}, "", {rule});
    EXPECT_NE(third.remote.find("You have already answered this questionaire"), std::string::npos);
    EXPECT_EQ(Bodies(node).size(), 2u);
  }
}

}  // namespace
}  // namespace zarvo::test
