// SPDX-License-Identifier: MIT
// zarvo-sysop answers --register: the answer file cannot show a hang-up at a
// pause after the last question; the register, which the door writes only
// at the script's end, can.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "door_sessions.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

using nlohmann::json;

TEST(RegisterCheck, CompleteBlocksAndRecordsAreMatched) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Modem? (Y N)", "!Y N", ";Last pause, press Enter"}));
  const Session runs[] = {
      {"ANN", "2026-05-17 10:00:00", {}, "Y\r\r", ""},
      {"BOB", "2026-05-17 11:00:00", {}, "N\r", "Last pause"},
      {"CARL", "2026-05-17 12:00:00", {}, "Y\r\r", ""},
  };
  for (const Session& s : runs) EXPECT_EQ(PlaySession(node, s), s.hangUpAfter.empty() ? 0 : 2);
  // A record of a run the answer file has no complete block of.
  node.Write("zarvo.dat", node.Read("zarvo.dat") + "05-17-202613:00:00DORA\r\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> bobFlags;
    std::string err;
  } cases[] = {
      {{"answers", "--json"}, 0, {}, ""},
      {{"answers", "--json", "--register", "zarvo.dat", "ZARVO.ANS"}, 1,
       {"complete, but no register holds a record of this caller at or after its header: the run "
        "may not have reached the script's end (a hang-up at a last pause leaves no record)"},
       "zarvo-sysop: zarvo.dat line 3: \"DORA\" completed a run at 05-17-2026 13:00:00, but no "
       "complete block of that caller is found at or before it\n"},
  };
  for (const auto& c : cases) {
    const SysopResult r = RunSysop(node.path(), c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    std::vector<json> blocks;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
      blocks.push_back(json::parse(r.out.substr(start, end - start)));
    ASSERT_EQ(blocks.size(), 3u);
    for (const json& b : blocks) {
      EXPECT_TRUE(b["complete"]) << b.dump();
      EXPECT_EQ(b["flags"], b["user"] == "BOB" ? json(c.bobFlags) : json::array()) << b.dump();
    }
  }
}

// A record holds the time its run ended: it closes the latest block of its
// caller begun at or before it, whichever block came first.
TEST(RegisterCheck, ARecordConfirmsTheBlockItCloses) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Modem? (Y N)", "!Y N", ";Last pause, press Enter"}));
  const Session runs[] = {
      // Twice a day: gone at the last pause at 10:00, complete at 12:00.
      {"ALICE", "2026-05-17 10:00:00", {}, "Y\r", "Last pause"},
      {"ALICE", "2026-05-17 12:00:00", {}, "Y\r\r", ""},
      // Two blocks of one header and one record: either may be its run.
      {"BOB", "2026-05-17 14:00:00", {}, "N\r\r", ""},
      {"BOB", "2026-05-17 14:00:00", {}, "N\r", "Last pause"},
  };
  for (const Session& s : runs) EXPECT_EQ(PlaySession(node, s), s.hangUpAfter.empty() ? 0 : 2);
  ASSERT_EQ(node.Read("zarvo.dat"), "05-17-202612:00:00ALICE\r\n05-17-202614:00:00BOB\r\n");
  const SysopResult r = RunSysop(node.path(), {"answers", "--json", "--register", "zarvo.dat", "ZARVO.ANS"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  std::vector<json> blocks;
  for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
    blocks.push_back(json::parse(r.out.substr(start, end - start)));
  ASSERT_EQ(blocks.size(), 4u) << r.out;
  const json later = json::array(
      {"complete, but no register record is its own: the records of this caller after its header "
       "close later runs (a hang-up at a last pause leaves no record)"});
  const json shared = json::array(
      {"complete, but another block of this caller with the same header claims the same register "
       "record: which run reached the script's end cannot be told"});
  const json expected[] = {later, json::array(), shared, shared};
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_TRUE(blocks[i]["complete"]) << blocks[i].dump();
    EXPECT_EQ(blocks[i]["flags"], expected[i]) << blocks[i].dump();
  }
}

}  // namespace
}  // namespace zarvo::test
