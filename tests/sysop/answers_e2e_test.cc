// SPDX-License-Identifier: MIT
// zarvo-sysop answers on files the real door wrote: two nodes, /NOINDENT,
// /NONUM, rejected attempts, essays that wrap, runs that ended early (one
// with their number held) and a script that changed between runs; the same
// files in the older door's form, whose held number stood alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>

#include "door_sessions.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

const std::string kScript = CrLf({
    " Do you own a modem? (Y N)",
    "!Y N",
    "@end of modem question",
    " What speed is it? (300 1200 2400 9600)",
    ":300 1200 2400 9600",
    " Tell us about your system; end with an empty line.",
    "E",
});
// The same script with a question put in front: runs made with it do not
// fit the first.
const std::string kChangedScript = CrLf({" Your name?", "!"}) + kScript;

const std::string kLongEssay =
    "My system is a 286 with a 40 megabyte disk and a 2400 baud modem on COM1 and it "
    "runs all night.";

/// The file as an older door left it: a held number (here always the one
/// after the note) went out alone, so the next header's first line
/// completed it, or the file ended inside it.
std::string OlderForm(const std::string& file) {
  const std::string held = "(question \r\n[0-9]+\\. )\r\n";
  const std::string completed = std::regex_replace(file, std::regex(held + " \r\n"), "$1 \r\n");
  return std::regex_replace(completed, std::regex(held + "$"), "$1");
}

struct Nodes {
  ScratchDir one, two;
  ScratchDir olderOne, olderTwo;  // the same runs in the older door's form
  Nodes() {
    one.Write("ZARVO.QUE", kScript);
    two.Write("ZARVO.QUE", kScript);
    const std::vector<std::pair<const ScratchDir*, Session>> runs = {
        {&one, {"ALICE", "2026-12-23 10:00:00", {}, "maybe\ry\r2400\r" + kLongEssay + "\rBye.\r\r", ""}},
        {&two, {"BOB", "2026-12-23 10:05:00", {"/NOINDENT"}, "n\r\r9600\r\r", ""}},
        {&one, {"CAROL", "2026-12-23 10:10:00", {"/NONUM"}, "Y\r1200\rzz", "zz"}},
        {&two, {"DAVE", "2026-12-23 10:15:00", {}, "Y\rqq", "qq"}},
        {&two, {"ERIN", "2026-12-24 09:00:00", {}, "Erin\rY\r300\rHello.\r\r", ""}},
        {&one, {"GRACE", "2026-12-24 09:15:00", {"/noindent", "/NONUM"}, "N\r\r1200\rOne.\rTwo.\r\r", ""}},
        {&one, {"FRANK", "2026-12-24 09:30:00", {}, "N\rzz", "zz"}},
    };
    for (const auto& [node, session] : runs) {
      if (session.user == "ERIN") node->Write("ZARVO.QUE", kChangedScript);
      const int status = PlaySession(*node, session);
      EXPECT_EQ(status, session.hangUpAfter.empty() ? 0 : 2) << session.user;
    }
    one.Write("ZARVO.QUE", kScript);
    two.Write("ZARVO.QUE", kScript);
    // The first node's answer file, with both nodes' files under names of
    // their own.
    one.Write("node2.ans", two.Read("ZARVO.ANS"));
    for (const ScratchDir* older : {&olderOne, &olderTwo}) older->Write("ZARVO.QUE", kScript);
    olderOne.Write("ZARVO.ANS", OlderForm(one.Read("ZARVO.ANS")));
    olderOne.Write("node2.ans", OlderForm(two.Read("ZARVO.ANS")));
    olderTwo.Write("ZARVO.ANS", OlderForm(two.Read("ZARVO.ANS")));
  }
};

const std::string kListing =
    "ALICE  12-23-2026 10:00:00  (ZARVO.ANS line 1, no switches)\n"
    "  1. Do you own a modem? (Y N)\n"
    "     y   rejected: \"maybe\"\n"
    "  note: end of modem question\n"
    "  2. What speed is it? (300 1200 2400 9600)\n"
    "     2400\n"
    "  3. Tell us about your system; end with an empty line.\n"
    "     | My system is a 286 with a 40 megabyte disk and a 2400 baud modem on COM1 and it runs all night.\n"
    "     | Bye.\n"
    "\n"
    "BOB  12-23-2026 10:05:00  (node2.ans line 1, switches /NOINDENT)\n"
    "  1. Do you own a modem? (Y N)\n"
    "     n\n"
    "  note: end of modem question\n"
    "  2. What speed is it? (300 1200 2400 9600)\n"
    "     9600   rejected: \"\"\n"
    "  3. Tell us about your system; end with an empty line.\n"
    "     (empty essay)\n"
    "\n"
    "CAROL  12-23-2026 10:10:00  (ZARVO.ANS line 12, switches /NONUM)\n"
    "  1. Do you own a modem? (Y N)\n"
    "     Y\n"
    "  note: end of modem question\n"
    "  2. What speed is it? (300 1200 2400 9600)\n"
    "     1200\n"
    "  ! the run ended early, before question 3 (ZARVO.QUE line 7)\n"
    "\n"
    "DAVE  12-23-2026 10:15:00  (node2.ans line 9, no switches)\n"
    "  1. Do you own a modem? (Y N)\n"
    "     Y\n"
    "  note: end of modem question\n"
    "  2. What speed is it? (300 1200 2400 9600)\n"
    "     (no answer)\n"
    "  ! the run ended inside question 2 (its number stands alone)\n"
    "\n"
    "ERIN  12-24-2026 09:00:00  (node2.ans line 14, no switches)\n"
    "  1. Do you own a modem? (Y N)\n"
    "     (no valid answer)   rejected: \"Erin\"\n"
    "  ! does not fit the script from line 18, while question 1 (ZARVO.QUE line 2) had no valid answer (the script may have changed, or another node's lines are mixed in)\n"
    "  ? 18: 2.     Y\n"
    "  ? 19: end of modem question \n"
    "  ? 20: 3.     300\n"
    "  ? 21: 4.     Hello.\n"
    "  ? 22:     \n"
    "\n"
    "GRACE  12-24-2026 09:15:00  (ZARVO.ANS line 18, switches /NOINDENT /NONUM)\n"
    "  1. Do you own a modem? (Y N)\n"
    "     N\n"
    "  note: end of modem question\n"
    "  2. What speed is it? (300 1200 2400 9600)\n"
    "     1200   rejected: \"\"\n"
    "  3. Tell us about your system; end with an empty line.\n"
    "     | One.\n"
    "     | Two.\n"
    "\n"
    "FRANK  12-24-2026 09:30:00  (ZARVO.ANS line 28, no switches)\n"
    "  1. Do you own a modem? (Y N)\n"
    "     N\n"
    "  note: end of modem question\n"
    "  2. What speed is it? (300 1200 2400 9600)\n"
    "     (no answer)\n"
    "  ! the run ended inside question 2 (its number stands alone)\n";

const std::string kSummary =
    "7 runs by 7 callers, 3 complete, 4 flagged; 12-23-2026 10:00:00 to 12-24-2026 09:30:00\n"
    "\n"
    "1. Do you own a modem? (Y N)  [Y N]\n"
    "   answered by 6\n"
    "   Y  3   50%  ########################################\n"
    "   N  3   50%  ########################################\n"
    "\n"
    "2. What speed is it? (300 1200 2400 9600)  [300 1200 2400 9600]\n"
    "   answered by 4\n"
    "   1200  2   50%  ########################################\n"
    "   2400  1   25%  ####################\n"
    "   9600  1   25%  ####################\n"
    "\n"
    "3. Tell us about your system; end with an empty line.  (essay)\n"
    "   answered by 2\n";

const std::string kCsv =
    "user,date,time,timestamp,file,line,complete,flags,1. Do you own a modem? (Y N),2. What speed is it? (300 1200 2400 9600),3. Tell us about your system; end with an empty line.\r\n"
    "ALICE,12-23-2026,10:00:00,2026-12-23T10:00:00,ZARVO.ANS,1,yes,,y,2400,\"My system is a 286 with a 40 megabyte disk and a 2400 baud modem on COM1 and it runs all night.\r\n"
    "Bye.\"\r\n"
    "BOB,12-23-2026,10:05:00,2026-12-23T10:05:00,node2.ans,1,yes,,n,9600,\r\n"
    "CAROL,12-23-2026,10:10:00,2026-12-23T10:10:00,ZARVO.ANS,12,no,\"the run ended early, before question 3 (ZARVO.QUE line 7)\",Y,1200,\r\n"
    "DAVE,12-23-2026,10:15:00,2026-12-23T10:15:00,node2.ans,9,no,the run ended inside question 2 (its number stands alone),Y,,\r\n"
    "ERIN,12-24-2026,09:00:00,2026-12-24T09:00:00,node2.ans,14,no,\"does not fit the script from line 18, while question 1 (ZARVO.QUE line 2) had no valid answer (the script may have changed, or another node's lines are mixed in)\",,,\r\n"
    "GRACE,12-24-2026,09:15:00,2026-12-24T09:15:00,ZARVO.ANS,18,yes,,N,1200,\"One.\r\n"
    "Two.\"\r\n"
    "FRANK,12-24-2026,09:30:00,2026-12-24T09:30:00,ZARVO.ANS,28,no,the run ended inside question 2 (its number stands alone),N,,\r\n";

const std::string kAliceJson =
    R"json({"user":"ALICE","date":"12-23-2026","time":"10:00:00","timestamp":"2026-12-23T10:00:00","file":"ZARVO.ANS","line":1,"nonum":false,"noindent":false,"complete":true,"flags":[],"entries":[{"type":"!","scriptLine":2,"line":4,"number":1,"question":"Do you own a modem? (Y N)","validList":"Y N","attempts":["maybe","y"],"accepted":"y"},{"type":"@","scriptLine":3,"line":6,"note":"end of modem question"},{"type":":","scriptLine":5,"line":7,"number":2,"question":"What speed is it? (300 1200 2400 9600)","validList":"300 1200 2400 9600","attempts":["2400"],"accepted":"2400"},{"type":"E","scriptLine":7,"line":8,"number":3,"question":"Tell us about your system; end with an empty line.","lines":["My system is a 286 with a 40 megabyte disk and a 2400 baud modem on COM1 and it ","runs all night.","Bye."],"text":"My system is a 286 with a 40 megabyte disk and a 2400 baud modem on COM1 and it runs all night.\nBye.","ended":true}],"unpaired":[]})json";

const std::string kDaveJson =
    R"json({"user":"DAVE","date":"12-23-2026","time":"10:15:00","timestamp":"2026-12-23T10:15:00","file":"node2.ans","line":9,"nonum":false,"noindent":false,"complete":false,"flags":["the run ended inside question 2 (its number stands alone)"],"entries":[{"type":"!","scriptLine":2,"line":12,"number":1,"question":"Do you own a modem? (Y N)","validList":"Y N","attempts":["Y"],"accepted":"Y"},{"type":"@","scriptLine":3,"line":13,"note":"end of modem question"},{"type":":","scriptLine":5,"line":null,"number":2,"question":"What speed is it? (300 1200 2400 9600)","validList":"300 1200 2400 9600","attempts":[],"accepted":null}],"unpaired":[]})json";

const std::string kErinJson =
    R"json({"user":"ERIN","date":"12-24-2026","time":"09:00:00","timestamp":"2026-12-24T09:00:00","file":"node2.ans","line":14,"nonum":false,"noindent":false,"complete":false,"flags":["does not fit the script from line 18, while question 1 (ZARVO.QUE line 2) had no valid answer (the script may have changed, or another node's lines are mixed in)"],"entries":[{"type":"!","scriptLine":2,"line":17,"number":1,"question":"Do you own a modem? (Y N)","validList":"Y N","attempts":["Erin"],"accepted":null}],"unpaired":[{"line":18,"text":"2.     Y"},{"line":19,"text":"end of modem question "},{"line":20,"text":"3.     300"},{"line":21,"text":"4.     Hello."},{"line":22,"text":"    "}]})json";

Nodes& Shared() {
  static Nodes* nodes = new Nodes;
  return *nodes;
}

TEST(AnswersE2E, DoorWroteWhatTheCasesNeed) {
  const std::string one = Shared().one.Read("ZARVO.ANS");
  const std::string two = Shared().two.Read("ZARVO.ANS");
  const std::string erin = std::string(80, '-') + "\r\nERIN 12-24-2026 09:00:00";
  // DAVE's held number ends its own line, before ERIN's header.
  EXPECT_NE(two.find("    Y\r\nend of modem question \r\n2. \r\n \r\n" + erin), std::string::npos)
      << two;
  // ALICE's essay was cut by the wrap.
  EXPECT_NE(one.find("and it \r\n    runs all night."), std::string::npos) << one;
  // FRANK's run ended right after its number: the file's last line.
  EXPECT_TRUE(one.ends_with("end of modem question \r\n2. \r\n")) << one;
  // The older form: the number completed by ERIN's header; the file ending
  // inside a line.
  EXPECT_NE(Shared().olderTwo.Read("ZARVO.ANS").find("end of modem question \r\n2.  \r\n" + erin),
            std::string::npos);
  EXPECT_TRUE(Shared().olderOne.Read("ZARVO.ANS").ends_with("end of modem question \r\n2. "));
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

const std::vector<std::string> kBothFiles = {"ZARVO.ANS", "node2.ans"};

std::vector<std::string> Args(std::vector<std::string> head,
                              const std::vector<std::string>& tail = kBothFiles) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

/// An output of the older form's files as the door's own files give it:
/// the second node's lines after DAVE's held number come one line later.
std::string OneLineLater(std::string out) {
  const std::vector<std::pair<std::string, std::string>> moved = {
      {"node2.ans line 14", "node2.ans line 15"}, {"node2.ans,14,", "node2.ans,15,"},
      {"from line 18", "from line 19"}, {"? 22: ", "? 23: "}, {"? 21: ", "? 22: "},
      {"? 20: ", "? 21: "}, {"? 19: ", "? 20: "}, {"? 18: ", "? 19: "},
      {R"("line":14,"nonum")", R"("line":15,"nonum")"}, {R"("line":17,"number":1)", R"("line":18,"number":1)"},
      {R"({"line":22,"text")", R"({"line":23,"text")"}, {R"({"line":21,"text")", R"({"line":22,"text")"},
      {R"({"line":20,"text")", R"({"line":21,"text")"}, {R"({"line":19,"text")", R"({"line":20,"text")"},
      {R"({"line":18,"text")", R"({"line":19,"text")"}};
  for (const auto& [from, to] : moved)
    for (size_t at = 0; (at = out.find(from, at)) != std::string::npos; at += to.size())
      out.replace(at, from.size(), to);
  // The open questions of DAVE and FRANK, in that order, have lines of their own.
  for (const char* line : {"14", "33"}) {
    const std::string from = R"("line":null,"number":2)";
    const size_t at = out.find(from);
    if (at != std::string::npos) out.replace(at, from.size(), "\"line\":" + std::string(line) + ",\"number\":2");
  }
  return out;
}

TEST(AnswersE2E, HeldNumbersReadAlikeInBothForms) {
  for (const auto& args : {Args({"answers"}), Args({"answers", "--summary"}),
                           Args({"answers", "--csv"}), Args({"answers", "--json"})}) {
    const SysopResult older = RunSysop(Shared().olderOne.path(), args);
    const SysopResult now = RunSysop(Shared().one.path(), args);
    EXPECT_EQ(now.out, OneLineLater(older.out)) << args.back();
    EXPECT_EQ(now.status, older.status);
    EXPECT_EQ(now.err, older.err);
  }
}

TEST(AnswersE2E, OutputsOfBothNodesMergedInHeaderOrder) {
  const struct {
    std::vector<std::string> args;
    const std::string& expected;
  } cases[] = {
      {Args({"answers"}), kListing},
      {Args({"answers", "--summary"}), kSummary},
      {Args({"answers", "--csv"}), kCsv},
  };
  for (const auto& c : cases) {
    const SysopResult r = RunSysop(Shared().olderOne.path(), c.args);
    EXPECT_EQ(r.out, c.expected) << c.args[1];
    // ERIN's block does not fit the script it is read with.
    EXPECT_EQ(r.status, 1) << c.args[1] << r.err;
    EXPECT_EQ(r.err, "");
  }
}

TEST(AnswersE2E, JsonHoldsEveryEntryAndAttempt) {
  const SysopResult r = RunSysop(Shared().olderOne.path(), Args({"answers", "--json"}));
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(r.out.substr(start, end - start));
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0], kAliceJson);
  EXPECT_EQ(lines[3], kDaveJson);
  EXPECT_EQ(lines[4], kErinJson);
}

TEST(AnswersE2E, ChangedScriptPairsTheRunsMadeWithIt) {
  Shared().olderTwo.Write("changed.que", kChangedScript);
  const SysopResult r =
      RunSysop(Shared().olderTwo.path(), {"answers", "--script", "changed.que", "--user", "erin",
                                     "ZARVO.ANS"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "ERIN  12-24-2026 09:00:00  (ZARVO.ANS line 14, no switches)\n"
            "  1. Your name?\n"
            "     Erin\n"
            "  2. Do you own a modem? (Y N)\n"
            "     Y\n"
            "  note: end of modem question\n"
            "  3. What speed is it? (300 1200 2400 9600)\n"
            "     300\n"
            "  4. Tell us about your system; end with an empty line.\n"
            "     | Hello.\n");
}

TEST(AnswersE2E, DateAndUserFilters) {
  const struct {
    std::vector<std::string> filter;
    std::string users;
  } cases[] = {
      {{"--since", "12-24-2026"}, "ERIN GRACE FRANK "},
      {{"--since", "2026-12-24"}, "ERIN GRACE FRANK "},
      {{"--until", "12-23-2026"}, "ALICE BOB CAROL DAVE "},
      {{"--since", "2026-12-23", "--until", "2026-12-23", "--user", "Carol"}, "CAROL "},
      {{"--since", "2027-01-01"}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"answers", "--csv"};
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    const SysopResult r = RunSysop(Shared().one.path(), Args(args));
    std::string users;
    for (size_t start = r.out.find("\r\n") + 2; start < r.out.size();) {
      users += r.out.substr(start, r.out.find(',', start) - start) + " ";
      // Essays hold line ends inside quotes: the next row starts after the
      // record's last field.
      size_t end = r.out.find("\r\n", start);
      while (std::count(r.out.begin() + start, r.out.begin() + end, '"') % 2)
        end = r.out.find("\r\n", end + 2);
      start = end + 2;
    }
    EXPECT_EQ(users, c.users) << c.filter[1];
  }
  const SysopResult bad = RunSysop(Shared().one.path(), Args({"answers", "--since", "24.12.2026"}));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("neither mm-dd-yyyy nor yyyy-mm-dd"), std::string::npos) << bad.err;
}

TEST(AnswersE2E, RegisterOfTheFirstNode) {
  const SysopResult r = RunSysop(Shared().one.path(), {"register"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "caller  runs  first                last\n"
            "ALICE      1  12-23-2026 10:00:00  12-23-2026 10:00:00\n"
            "GRACE      1  12-24-2026 09:15:00  12-24-2026 09:15:00\n"
            "2 callers, 2 completed runs\n");
}

TEST(AnswersE2E, SummaryBarsOnATerminal) {
  const struct {
    std::map<std::string, std::string> env;
    std::string bar;
  } cases[] = {
      // 3 of 3 is the full 40 columns; 1 of 2 half of it.
      {{{"LANG", "C.UTF-8"}}, "\x1b[36m" + Repeat("\u2588", 40) + "\x1b[0m"},
      {{{"LANG", "C.UTF-8"}, {"NO_COLOR", "1"}}, Repeat("\u2588", 40)},
      {{{"LANG", "C"}}, "\x1b[36m" + std::string(40, '#') + "\x1b[0m"},
  };
  for (const auto& c : cases) {
    DoorProcess::Options o;
    o.binary = ZARVO_SYSOP_BINARY;
    o.args = Args({"answers", "--summary"});
    o.env = c.env;
    DoorProcess sysop(Shared().one, o);
    EXPECT_EQ(sysop.Wait(), 1);
    // The terminal turns each line end into CR LF.
    EXPECT_NE(sysop.local().find("   Y  3   50%  " + c.bar + "\r\n"), std::string::npos)
        << sysop.local();
  }
}

TEST(AnswersE2E, BlockWithoutAnswerLinesCannotTellTheSwitches) {
  ScratchDir node;
  node.Write("ZARVO.QUE", kScript);
  EXPECT_EQ(PlaySession(node, {"HENRY", "2026-12-25 08:00:00", {"/NONUM"}, "zz", "zz"}), 2);
  const SysopResult r = RunSysop(node.path(), {"answers"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "HENRY  12-25-2026 08:00:00  (ZARVO.ANS line 1, switches cannot be told)\n"
            "  ! no answer lines: cannot tell whether /NONUM or /NOINDENT was given\n"
            "  ! the run ended early, before question 1 (ZARVO.QUE line 2)\n");
}

// Two callers at once on nodes that share one answer file: the second
// caller's header lands between the first caller's answers. What follows it
// is no entry of the second caller: it is shown, flagged, not paired.
TEST(AnswersE2E, SharedFileWithCallersAtOnceIsFlaggedNotMispaired) {
  ScratchDir shared;
  shared.Write("ZARVO.QUE", kScript);
  std::vector<std::unique_ptr<ScratchDir>> nodes;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  auto start = [&](const std::string& user, const std::string& clock) {
    nodes.push_back(std::make_unique<ScratchDir>());
    const ScratchDir& node = *nodes.back();
    node.Write("SFDOORS.DAT", DropFile(user, "2400", "1", "45", "FALSE"));
    for (const char* file : {"ZARVO.QUE", "ZARVO.ANS", "zarvo.dat"})
      EXPECT_EQ(symlink((shared.path() + "/" + file).c_str(), (node.path() + "/" + file).c_str()), 0);
    DoorProcess::Options o;
    o.remotePty = true;
    o.wrapper = FakeClock(clock);
    doors.push_back(std::make_unique<DoorProcess>(node, o));
    // The screen says the file is open before the header is written.
    EXPECT_TRUE(doors.back()->WaitFor([&] {
      const std::string file = shared.Read("ZARVO.ANS");
      const size_t at = file.find("\r\n" + user + " ");
      return at != std::string::npos && file.find("\r\n", at + 2) != std::string::npos;
    }));
  };
  start("IVY", "2026-12-26 12:00:00");
  doors[0]->SendRemote("Y\r");
  ASSERT_TRUE(doors[0]->WaitRemote("What speed is it?"));
  start("JACK", "2026-12-26 12:00:30");
  doors[0]->SendRemote("2400\rOn two nodes.\r\r");
  EXPECT_EQ(doors[0]->Wait(), 0);
  doors[1]->SendRemote("N\r300\r\r");
  EXPECT_EQ(doors[1]->Wait(), 0);
  const SysopResult r = RunSysop(shared.path(), {"answers"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "IVY  12-26-2026 12:00:00  (ZARVO.ANS line 1, no switches)\n"
            "  1. Do you own a modem? (Y N)\n"
            "     Y\n"
            "  note: end of modem question\n"
            "  ! the run ended early, before question 2 (ZARVO.QUE line 5)\n"
            "\n"
            "JACK  12-26-2026 12:00:30  (ZARVO.ANS line 6, switches cannot be told)\n"
            "  ! no answer line fits: cannot tell whether /NONUM or /NOINDENT was given\n"
            "  ! does not fit the script from line 9, where question 1 (ZARVO.QUE line 2) was "
            "due (the script may have changed, or another node's lines are mixed in)\n"
            "  ? 9: 2.     2400\n"
            "  ? 10: 3.     On two nodes.\n"
            "  ? 11:     \n"
            "  ? 12: 1.     N\n"
            "  ? 13: end of modem question \n"
            "  ? 14: 2.     300\n"
            "  ? 15: 3.     \n");
}

// One caller hangs up at a question while a caller on another node waits
// at it: the first run's number ends a line of its own, the second caller's
// answer starts its own line, and each block reads as it was played.
TEST(AnswersE2E, ANumberLeftOnASharedFileJoinsNoOtherLine) {
  ScratchDir shared;
  shared.Write("ZARVO.QUE", kScript);
  std::vector<std::unique_ptr<ScratchDir>> nodes;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  auto start = [&](const std::string& user, const std::string& clock) {
    nodes.push_back(std::make_unique<ScratchDir>());
    const ScratchDir& node = *nodes.back();
    node.Write("SFDOORS.DAT", DropFile(user, "2400", "1", "45", "FALSE"));
    for (const char* file : {"ZARVO.QUE", "ZARVO.ANS", "zarvo.dat"})
      EXPECT_EQ(symlink((shared.path() + "/" + file).c_str(), (node.path() + "/" + file).c_str()), 0);
    DoorProcess::Options o;
    o.remotePty = true;
    o.wrapper = FakeClock(clock);
    doors.push_back(std::make_unique<DoorProcess>(node, o));
    EXPECT_TRUE(doors.back()->WaitRemote("Do you own a modem? (Y N)\r\n"));
  };
  start("KAY", "2026-12-27 12:00:00");
  start("LEO", "2026-12-27 12:00:30");
  doors[0]->SendRemote("Y");
  ASSERT_TRUE(doors[0]->WaitRemote("(Y N)\r\nY"));
  doors[0]->HangUp();
  EXPECT_EQ(doors[0]->Wait(), 2) << doors[0]->local();
  doors[1]->SendRemote("Y\r2400\rHi.\r\r");
  EXPECT_EQ(doors[1]->Wait(), 0);
  const std::string dashes(80, '-');
  EXPECT_EQ(shared.Read("ZARVO.ANS"),
            " \r\n" + dashes + "\r\nKAY 12-27-2026 12:00:00\r\n \r\n" + dashes +
                "\r\nLEO 12-27-2026 12:00:30\r\n1. \r\n1.     Y\r\nend of modem question \r\n"
                "2.     2400\r\n3.     Hi.\r\n    \r\n");
  const SysopResult r = RunSysop(shared.path(), {"answers"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "KAY  12-27-2026 12:00:00  (ZARVO.ANS line 1, switches cannot be told)\n"
            "  ! no answer lines: cannot tell whether /NONUM or /NOINDENT was given\n"
            "  ! the run ended early, before question 1 (ZARVO.QUE line 2)\n"
            "\n"
            "LEO  12-27-2026 12:00:30  (ZARVO.ANS line 4, no switches)\n"
            "  1. Do you own a modem? (Y N)\n"
            "     Y\n"
            "  note: end of modem question\n"
            "  2. What speed is it? (300 1200 2400 9600)\n"
            "     2400\n"
            "  3. Tell us about your system; end with an empty line.\n"
            "     | Hi.\n"
            "  ! line 7 (1. ) is a question's number alone, left by a run on another node that "
            "ended there\n");
  // An older door left KAY's number without a line end, and LEO's line
  // completed it: LEO's answers are still LEO's, read apart at the join.
  ScratchDir older;
  older.Write("ZARVO.QUE", kScript);
  std::string joined = shared.Read("ZARVO.ANS");
  joined.replace(joined.find("1. \r\n1.     Y"), 5, "1. ");
  older.Write("ZARVO.ANS", joined);
  const SysopResult o = RunSysop(older.path(), {"answers"});
  EXPECT_EQ(o.status, 0) << o.err;
  std::string expected = r.out;
  const std::string held = "line 7 (1. ) is a question's number alone";
  expected.replace(expected.find(held), expected.size() - expected.find(held),
                   "line 7 \"1. 1.     Y\" joins a question's number (1. ), left by a run on another "
                   "node that ended there, to a line of this run: read apart\n");
  EXPECT_EQ(o.out, expected) << joined;
  const SysopResult csv = RunSysop(older.path(), {"answers", "--csv"});
  EXPECT_NE(csv.out.find(",ZARVO.ANS,4,yes,\"line 7 \"\"1. 1.     Y\"\" joins"), std::string::npos)
      << csv.out;
}

// A door that takes code page 437's letters folds their case when it checks
// an answer; the sysop tool reads that answer as the accepted one it was.
TEST(AnswersE2E, AnAnswerInCodePageLettersStandsAsTheDoorTookIt) {
  ScratchDir node;
  node.Write("ZARVO.QUE", " Season? (\x90t\x90 winter)\r\n!\x90T\x90 WINTER\r\n");
  node.Write("ZARVO.ANS", " \r\n" + std::string(80, '-') +
                              "\r\nZO\x89 01-03-2027 10:00:00\r\n1.     \x82t\x82\r\n");
  const SysopResult r = RunSysop(node.path(), {"answers", "--csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(",\xC3\xA9t\xC3\xA9"), std::string::npos) << r.out;
  const SysopResult listing = RunSysop(node.path(), {"answers"});
  EXPECT_EQ(listing.out.find("rejected"), std::string::npos) << listing.out;
  EXPECT_EQ(listing.out.find("no valid answer"), std::string::npos) << listing.out;
}

}  // namespace
}  // namespace zarvo::test
