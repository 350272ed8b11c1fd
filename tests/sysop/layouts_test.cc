// SPDX-License-Identifier: MIT
// Blocks the real door wrote under /NONUM and /NOINDENT whose answers look
// like another layout's lines (a number and ". ", four spaces) read as the
// caller typed them, unflagged; a block that cannot tell says so.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "door_sessions.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

using nlohmann::json;

const std::string kScript = CrLf({
    " Anything?",
    ":",
    " Modem? (Y N)",
    "!Y N",
    " A line or two.",
    "E",
});

TEST(Layouts, AnswersThatLookLikeAnotherLayoutReadAsTyped) {
  const struct {
    std::vector<std::string> switches;
    std::string keys, hangUpAfter;
    json nonum, noindent;
    bool complete;
    std::vector<std::string> answers;  // Q1's and Q2's accepted answers, then the essay's lines
  } cases[] = {
      {{"/NONUM"}, "1. looks numbered\rY\r2. numbered too\rmore\r\r", "", true, false, true,
       {"1. looks numbered", "Y", "2. numbered too", "more"}},
      {{"/NOINDENT"}, "    four spaces\rY\r    indented\r\r", "", false, true, true,
       {"    four spaces", "Y", "    indented"}},
      {{"/NOINDENT", "/NONUM"}, "3. x\r    Y\r1.     y\r\r", "", true, true, true,
       {"3. x", "    Y", "1.     y"}},
      {{"/NONUM"}, "\rN\r    a\r\r", "", true, false, true, {"", "N", "    a"}},
      // Stopped right after the first number: the indent cannot be told.
      {{"/NOINDENT"}, "zz", "zz", false, nullptr, false, {}},
  };
  for (const auto& c : cases) {
    ScratchDir node;
    node.Write("ZARVO.QUE", kScript);
    EXPECT_EQ(PlaySession(node, {"CALLER", "2026-05-17 21:04:33", c.switches, c.keys, c.hangUpAfter}),
              c.hangUpAfter.empty() ? 0 : 2);
    const SysopResult r = RunSysop(node.path(), {"answers", "--json"});
    const std::string what = c.keys + " " + node.Read("ZARVO.ANS");
    EXPECT_EQ(r.status, 0) << what << r.out;
    const json block = json::parse(r.out.substr(0, r.out.find('\n')));
    EXPECT_EQ(block["nonum"], c.nonum) << what;
    EXPECT_EQ(block["noindent"], c.noindent) << what;
    EXPECT_EQ(block["complete"], c.complete) << what;
    EXPECT_EQ(block["unpaired"].size(), 0u) << what;
    if (c.complete) {
      EXPECT_TRUE(block["flags"].empty()) << what << block["flags"].dump();
    }
    std::vector<std::string> answers;
    for (const auto& e : block["entries"]) {
      if (e.contains("accepted") && e["accepted"].is_string()) answers.push_back(e["accepted"]);
      if (e.contains("lines"))
        for (const auto& l : e["lines"]) answers.push_back(l);
    }
    EXPECT_EQ(answers, c.answers) << what;
  }
}

// A first attempt that begins with four spaces under /NOINDENT, then an
// accepted answer, then a run that ends inside the next question: the
// accepted answer stands and the layout is told.
TEST(Layouts, AnAcceptedAnswerIsNotLostToALayoutGuess) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Pick?", "!no a/b", " Colour?", "!Y green"}));
  EXPECT_EQ(PlaySession(node, {"CALLER", "2026-05-17 21:04:33", {"/NOINDENT"}, "    maybe\rno\rred\rgr",
                               "gr"}),
            2);
  ASSERT_NE(node.Read("ZARVO.ANS").find("\r\n1.     maybe\r\nno\r\n2. red\r\n"), std::string::npos);
  const SysopResult r = RunSysop(node.path(), {"answers", "--json"});
  EXPECT_EQ(r.status, 0) << r.out;
  const json block = json::parse(r.out.substr(0, r.out.find('\n')));
  EXPECT_EQ(block["nonum"], false);
  EXPECT_EQ(block["noindent"], true);
  EXPECT_EQ(block["flags"], json({"the run ended inside question 2 (no valid answer yet)"}));
  ASSERT_EQ(block["entries"].size(), 2u) << block.dump();
  EXPECT_EQ(block["entries"][0]["attempts"], json({"    maybe", "no"}));
  EXPECT_EQ(block["entries"][0]["accepted"], "no");
  EXPECT_EQ(block["entries"][1]["attempts"], json({"red"}));
  const SysopResult summary = RunSysop(node.path(), {"answers", "--summary"});
  EXPECT_NE(summary.out.find("   answered by 1\n   NO  1  100%"), std::string::npos) << summary.out;
}

// Under /NOINDENT a caller can type, as essay lines, a header of another
// caller and that caller's answers.
TEST(Layouts, AHeaderTypedInsideAnEssayIsAPossibleForgery) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Modem? (Y N)", "!Y N", " A line or two.", "E"}));
  const std::string forged = "hello\r \r" + std::string(80, '-') +
                             "\rALICE 05-17-2026 21:00:00\r1. N\r2. forged essay\r\r";
  EXPECT_EQ(PlaySession(node, {"MALLORY", "2026-05-17 21:04:33", {"/NOINDENT"}, "Y\r" + forged, ""}), 0);
  ASSERT_NE(node.Read("ZARVO.ANS").find("\r\nALICE 05-17-2026 21:00:00\r\n1. N\r\n"), std::string::npos);
  const SysopResult r = RunSysop(node.path(), {"answers", "--json"});
  EXPECT_EQ(r.status, 1);
  std::vector<json> blocks;
  for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    blocks.push_back(json::parse(r.out.substr(start, end - start)));
  ASSERT_EQ(blocks.size(), 2u) << r.out;
  EXPECT_EQ(blocks[0]["user"], "MALLORY");
  EXPECT_EQ(blocks[0]["flags"], json({"the run ended inside question 2 (the essay has no end)"}));
  EXPECT_EQ(blocks[1]["user"], "ALICE");
  EXPECT_EQ(blocks[1]["flags"],
            json({"possible forged block: its header lies inside the unfinished essay of the block "
                  "at ZARVO.ANS line 1, where a caller without the indent can type a header's lines",
                  "out of date order: its header is earlier than that of the block at ZARVO.ANS "
                  "line 1 before it in the file, so it is listed after it"}));
}

// The doubt is where a caller could have typed the header: not after an
// essay whose rows carry the indent, not when the register holds the run;
// and also when the header was typed as an essay's first rows.
TEST(Layouts, AForgedBlockIsDoubtedOnlyWhereItCouldBeTyped) {
  const std::string script = CrLf({" Modem? (Y N)", "!Y N", " A line or two.", "E"});
  const std::string forged = " \r" + std::string(80, '-') + "\rALICE 05-17-2026 21:00:00\r";
  const std::string doubt =
      "possible forged block: its header lies inside the unfinished essay of the block at "
      "ZARVO.ANS line 1, where a caller without the indent can type a header's lines";
  const struct {
    std::string what;
    std::vector<std::string> switches;
    std::string keys, hangUpAfter, record;
    bool doubted;
  } cases[] = {
      // The essay cut by a hang-up, the next caller's real block after it.
      {"default switches", {}, "Y\rline one\rcut", "cut", "", false},
      {"/NOINDENT", {"/NOINDENT"}, "Y\rhello\r" + forged + "1. N\r2. essay\r\r", "", "", true},
      {"/NOINDENT, the register holds the run", {"/NOINDENT"},
       "Y\rhello\r" + forged + "1. N\r2. essay\r\r", "", "05-17-202621:00:00ALICE\r\n", false},
      {"/NONUM /NOINDENT, the header as the essay's first rows", {"/NONUM", "/NOINDENT"},
       "Y\r" + forged + "N\ressay\r\r", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir node;
    node.Write("ZARVO.QUE", script);
    PlaySession(node, {"MALLORY", "2026-05-17 21:04:33", c.switches, c.keys, c.hangUpAfter});
    if (!c.hangUpAfter.empty()) {
      EXPECT_EQ(PlaySession(node, {"ALICE", "2026-05-17 21:10:00", {}, "N\rreal\r\r", ""}), 0);
    }
    node.Write("zarvo.dat", c.record);
    std::vector<std::string> args = {"answers", "--json"};
    if (!c.record.empty()) args.insert(args.end(), {"--register", "zarvo.dat", "ZARVO.ANS"});
    const SysopResult r = RunSysop(node.path(), args);
    std::vector<json> blocks;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
      blocks.push_back(json::parse(r.out.substr(start, end - start)));
    ASSERT_EQ(blocks.size(), 2u) << r.out;
    EXPECT_EQ(blocks[1]["user"], "ALICE");
    bool doubted = false;
    for (const auto& f : blocks[1]["flags"]) doubted = doubted || f == doubt;
    EXPECT_EQ(doubted, c.doubted) << blocks[1].dump() << "\n" << node.Read("ZARVO.ANS");
  }
}

}  // namespace
}  // namespace zarvo::test

namespace zarvo::test {
namespace {

std::vector<json> JsonBlocks(const std::string& out) {
  std::vector<json> blocks;
  for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
    blocks.push_back(json::parse(out.substr(start, end - start)));
  return blocks;
}

std::vector<std::string> Accepted(const json& entries) {
  std::vector<std::string> answers;
  for (const auto& e : entries)
    if (e.contains("accepted")) answers.push_back(e["accepted"].is_string() ? e["accepted"] : "(none)");
  return answers;
}

// Where two readings pair every line and give other answers, both are
// shown; where they give the same answers, or the default layout reads the
// block, one is shown and nothing is said but the untold switch.
TEST(Layouts, TwoReadingsWithOtherAnswersAreBothShown) {
  const std::vector<std::string> free = {" Anything?", ":"};
  const std::vector<std::string> freeThenList = {" Anything?", ":", " Modem? (Y N)", "!Y N"};
  const std::vector<std::string> list = {" Speed?", ":300 1200 2400"};
  const struct {
    std::string what;
    std::vector<std::string> script, switches;
    std::string keys;
    std::vector<std::string> shown, other;  // accepted answers; other empty: one reading
    json nonum, noindent, otherNoindent;
    std::string flag;
  } cases[] = {
      {"/NONUM, a typed number", free, {"/NONUM"}, "1. foo\r", {"    1. foo"}, {"1. foo"}, true, nullptr, false,
       "cannot tell whether /NOINDENT was given: shown as read with /NONUM /NOINDENT; read with "
       "/NONUM, question 1 is \"1. foo\""},
      {"/NONUM, a typed number, then a list's answer", freeThenList, {"/NONUM"}, "1. foo\rY\r",
       {"1. foo", "Y"}, {"    1. foo", "    Y"}, true, nullptr, true,
       "cannot tell whether /NOINDENT was given: shown as read with /NONUM; read with /NONUM "
       "/NOINDENT, question 1 is \"    1. foo\"; question 2 is \"    Y\""},
      // The door writes these very bytes for "foo" without a switch.
      {"/NONUM /NOINDENT, a typed number and indent", free, {"/NONUM", "/NOINDENT"}, "1.     foo\r",
       {"foo"}, {}, nullptr, nullptr, nullptr, ""},
      // The list takes both readings' answer alike.
      {"/NONUM, a list's answer after spaces", list, {"/NONUM"}, "  2400\r", {"  2400"}, {}, true,
       nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir node;
    node.Write("ZARVO.QUE", CrLf(c.script));
    EXPECT_EQ(PlaySession(node, {"CALLER", "2026-05-17 21:04:33", c.switches, c.keys, ""}), 0);
    const SysopResult r = RunSysop(node.path(), {"answers", "--json"});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::vector<json> blocks = JsonBlocks(r.out);
    ASSERT_EQ(blocks.size(), 1u) << r.out;
    const json& b = blocks[0];
    EXPECT_EQ(b["nonum"], c.nonum) << b.dump();
    EXPECT_EQ(b["noindent"], c.noindent) << b.dump();
    EXPECT_EQ(b["complete"], true);
    EXPECT_EQ(Accepted(b["entries"]), c.shown) << b.dump();
    if (c.other.empty()) {
      EXPECT_TRUE(b["flags"].empty()) << b.dump();
      EXPECT_FALSE(b.contains("otherReadings")) << b.dump();
      continue;
    }
    EXPECT_EQ(b["flags"], json({c.flag}));
    ASSERT_EQ(b["otherReadings"].size(), 1u) << b.dump();
    const json& other = b["otherReadings"][0];
    EXPECT_EQ(other["nonum"], true);
    EXPECT_EQ(other["noindent"], c.otherNoindent);
    EXPECT_EQ(other["complete"], true);
    EXPECT_EQ(Accepted(other["entries"]), c.other) << b.dump();
    // The listing shows the flag under the answers; the CSV keeps its
    // columns, the flag in its cell; the summary counts the run flagged.
    const SysopResult listing = RunSysop(node.path(), {"answers"});
    EXPECT_NE(listing.out.find("(ZARVO.ANS line 1, switches /NONUM /NOINDENT?)\n"), std::string::npos)
        << listing.out;
    EXPECT_NE(listing.out.find("\n  ! " + c.flag + "\n"), std::string::npos) << listing.out;
    const SysopResult csv = RunSysop(node.path(), {"answers", "--csv"});
    const std::string header = csv.out.substr(0, csv.out.find("\r\n"));
    EXPECT_TRUE(header.starts_with("user,date,time,timestamp,file,line,complete,flags,1. Anything?"))
        << header;
    std::string quoted = c.flag;
    for (size_t at = 0; (at = quoted.find('"', at)) != std::string::npos; at += 2) quoted.insert(at, "\"");
    EXPECT_NE(csv.out.find(",yes,\"" + quoted + "\","), std::string::npos) << csv.out;
    const SysopResult summary = RunSysop(node.path(), {"answers", "--summary"});
    EXPECT_TRUE(summary.out.starts_with("1 run by 1 caller, 1 complete, 1 flagged;")) << summary.out;
  }
}

// A number alone shows no indent: a run started with neither switch that
// ended there hints at no /NOINDENT.
TEST(Layouts, ANumberAloneHintsAtNoSwitch) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Anything?", ":", " More?", ":"}));
  EXPECT_EQ(PlaySession(node, {"CALLER", "2026-05-17 21:04:33", {"/D"}, "foo\rba", "ba"}), 2);
  EXPECT_EQ(PlaySession(node, {"OTHER", "2026-05-17 21:14:33", {"/D"}, "", "Anything"}), 2);
  const SysopResult r = RunSysop(node.path(), {"answers"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("CALLER  05-17-2026 21:04:33  (ZARVO.ANS line 1, no switches)\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("OTHER  05-17-2026 21:14:33  (ZARVO.ANS line 6, no switches)\n  1. Anything?\n"
                       "     (no answer)\n  ! the run ended inside question 1 (its number stands alone)\n"),
            std::string::npos)
      << r.out << node.Read("ZARVO.ANS");
  // The JSON still says the indent cannot be told.
  const std::vector<json> blocks = JsonBlocks(RunSysop(node.path(), {"answers", "--json"}).out);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1]["nonum"], false);
  EXPECT_EQ(blocks[1]["noindent"], nullptr);
}

}  // namespace
}  // namespace zarvo::test
