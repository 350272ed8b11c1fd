// zarvo-sysop answers on files the real door wrote: two nodes, /NOINDENT,
// /NONUM, rejected attempts, essays that wrap, runs that ended early (one
// leaving its number prefix for the next header to complete) and a script
// that changed between runs.
#include <gtest/gtest.h>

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

struct Nodes {
  ScratchDir one, two;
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
  }
};

Nodes& Shared() {
  static Nodes* nodes = new Nodes;
  return *nodes;
}

TEST(AnswersE2E, DoorWroteWhatTheCasesNeed) {
  const std::string one = Shared().one.Read("ZARVO.ANS");
  const std::string two = Shared().two.Read("ZARVO.ANS");
  // DAVE's number prefix completed by ERIN's header.
  EXPECT_NE(two.find("    Y\r\nend of modem question \r\n2.  \r\n" + std::string(80, '-') + "\r\nERIN 12-24-2026 09:00:00"),
            std::string::npos)
      << two;
  // ALICE's essay was cut by the wrap.
  EXPECT_NE(one.find("and it \r\n    runs all night."), std::string::npos) << one;
  // FRANK's run ended right after its number: the file ends inside a line.
  EXPECT_TRUE(one.ends_with("end of modem question \r\n2. ")) << one;
}

}  // namespace
}  // namespace zarvo::test
