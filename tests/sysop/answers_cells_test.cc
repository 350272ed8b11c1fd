// SPDX-License-Identifier: MIT
// What zarvo-sysop prints of callers' bytes: CSV cells a spreadsheet would
// run as formulas, names with escape sequences or blanks at their ends, and
// the ISO 8601 stamp beside the door's date and time; on files the real door
// wrote.
#include <gtest/gtest.h>

#include "door_sessions.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

const std::string kScript = CrLf({
    " Anything?",
    ":",
    " Anything else?",
    ":",
    " A line or two.",
    "E",
});

struct Node {
  ScratchDir dir;
  Node() {
    dir.Write("ZARVO.QUE", kScript);
    const Session runs[] = {
        {"EVE\x1b[2J", "2026-05-17 21:04:33", {}, "=1+2\r-5\r@SUM(A1)\r\r", ""},
        {" BOB ", "2026-05-18 08:00:00", {"/NOINDENT"}, "+x\rplain\r\tTab\r\r", ""},
    };
    for (const Session& s : runs) EXPECT_EQ(PlaySession(dir, s), 0) << s.user;
  }
};

Node& Shared() {
  static Node* node = new Node;
  return *node;
}

TEST(AnswerCells, CsvCellsNeverStartAFormulaNorCarryControlBytes) {
  const SysopResult r = RunSysop(Shared().dir.path(), {"answers", "--csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The editor keeps no tab: BOB's essay is "Tab".
  EXPECT_EQ(r.out,
            "user,date,time,timestamp,file,line,complete,flags,1. Anything?,2. Anything else?,"
            "3. A line or two.\r\n"
            "EVE\\x1B[2J,05-17-2026,21:04:33,2026-05-17T21:04:33,ZARVO.ANS,1,yes,,'=1+2,'-5,"
            "'@SUM(A1)\r\n"
            " BOB ,05-18-2026,08:00:00,2026-05-18T08:00:00,ZARVO.ANS,8,yes,,'+x,plain,Tab\r\n");
}

TEST(AnswerCells, ListingShowsEveryByteOfANameVisibly) {
  const SysopResult r = RunSysop(Shared().dir.path(), {"answers"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"EVE\\x1B[2J\"  05-17-2026 21:04:33"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\" BOB \"  05-18-2026 08:00:00"), std::string::npos) << r.out;
}

TEST(AnswerCells, JsonKeepsTheBytesAndAddsTheIsoStamp) {
  const SysopResult r = RunSysop(Shared().dir.path(), {"answers", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(R"("user":"EVE\u001b[2J","date":"05-17-2026","time":"21:04:33",)"
                       R"("timestamp":"2026-05-17T21:04:33")"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("attempts":["=1+2"],"accepted":"=1+2")"), std::string::npos) << r.out;
}

TEST(AnswerCells, UserIsFoundByItsBytesAndAsTheListingShowsIt) {
  ScratchDir node;
  node.Write("ZARVO.QUE", kScript);
  for (const std::string user : {"JOS\x82", " BOB ", "BOB"})
    EXPECT_EQ(PlaySession(node, {user, "2026-05-17 21:04:33", {}, "\r\r\r", ""}), 0);
  const struct {
    std::string typed;
    std::string found;  // the listed blocks' header lines up to the date
  } cases[] = {
      {"jos\xc3\xa9", "JOS\xc3\xa9  05-17-2026"},  // UTF-8, as a UTF-8 listing shows it
      {"JOS\x82", "JOS\xc3\xa9  05-17-2026"},       // the bytes, on a code page 437 screen
      // Letters above 127 fold as code page 437 pairs them.
      {"JOS\xc3\x89", "JOS\xc3\xa9  05-17-2026"},
      {"jos\x90", "JOS\xc3\xa9  05-17-2026"},
      {"jose", "no callers\n"},
      {"\" bob \"", "\" BOB \"  05-17-2026"},       // as shown, quotes and all
      {" BOB ", "\" BOB \"  05-17-2026"},
      {"bob", "BOB  05-17-2026"},
  };
  for (const auto& c : cases) {
    const SysopResult r = RunSysop(node.path(), {"answers", "--user", c.typed}, {"LANG=C.UTF-8"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string found;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
      if (r.out.compare(start, 2, "  ") != 0 && end > start)
        found += r.out.substr(start, r.out.find(" 21:04:33  (", start) - start);
    EXPECT_EQ(found, c.found) << c.typed << "\n" << r.out;
  }
}

}  // namespace
}  // namespace zarvo::test
