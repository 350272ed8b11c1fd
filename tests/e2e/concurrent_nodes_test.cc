// SPDX-License-Identifier: MIT
// Several nodes at once: real doors, each in its own node directory with its
// own drop file and remote line, whose script, answer file and register are
// symbolic links to one shared set. Lines of different callers may follow
// each other in any order, but no line is lost, torn or mixed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <regex>
#include <set>

#include "pty_harness.h"
#include "sim_platform.h"

namespace zarvo::test {
namespace {

constexpr int kNodes = 10;
constexpr int kRounds = 2;

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "the file ends inside a line";
  return lines;
}

std::string Name(int node) { return "CALLER " + std::to_string(node); }

/// The caller's keys, one piece per question, and the answer lines they give.
std::vector<std::string> Keys(int node, int round) {
  const std::string me = "node" + std::to_string(node) + " round" + std::to_string(round);
  return {me + " first answer\r", "\r", me + " second answer\r", me + " essay line one\r",
          me + " essay line two\r", "\r"};
}
std::vector<std::string> OwnLines(int node, int round) {
  const std::string me = "node" + std::to_string(node) + " round" + std::to_string(round);
  return {"1.     " + me + " first answer", "2.     " + me + " second answer",
          "3.     " + me + " essay line one", "    " + me + " essay line two"};
}

TEST(ConcurrentNodes, SharedFilesKeepEveryLineOfEveryCaller) {
  ScratchDir shared;
  shared.Write("ZARVO.QUE", CrLf({" Question one", "!", ";", " Question two", ":",
                                  "@shared note", " Tell us more", "E"}));
  shared.Write("ZARVO.ANS", "");
  shared.Write("zarvo.dat", "");
  // In every round node 0 hangs up at the pause after its first answer: its
  // run is not complete and must leave no record. (A caller lost inside an
  // entry leaves its number alone at the end of the file, and the next
  // line of any node completes that line: a format rule, not tried here.)
  std::multiset<std::string> expectedRecords;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<ScratchDir>> dirs;
    std::vector<std::unique_ptr<DoorProcess>> doors;
    for (int node = 0; node < kNodes; ++node) {
      dirs.push_back(std::make_unique<ScratchDir>());
      const ScratchDir& dir = *dirs.back();
      dir.Write("SFDOORS.DAT", DropFile(Name(node), "2400", "1", "45", "FALSE"));
      for (const char* file : {"ZARVO.QUE", "ZARVO.ANS", "zarvo.dat"})
        ASSERT_EQ(symlink((shared.path() + "/" + file).c_str(), (dir.path() + "/" + file).c_str()),
                  0);
      DoorProcess::Options o;
      o.remotePty = true;
      doors.push_back(std::make_unique<DoorProcess>(dir, o));
    }
    // Every caller types each piece at about the same moment.
    for (size_t piece = 0; piece < Keys(0, round).size(); ++piece) {
      for (int node = 0; node < kNodes; ++node) {
        if (node == 0 && piece == 1) {
          // Its first answer is in the file once the pause shows.
          ASSERT_TRUE(doors[0]->WaitRemote("Press ENTER to continue ", 20));
          doors[0]->HangUp();
        }
        if (node == 0 && piece >= 1) continue;
        doors[node]->SendRemote(Keys(node, round)[piece]);
      }
    }
    for (int node = 0; node < kNodes; ++node) {
      EXPECT_EQ(doors[node]->Wait(30), node == 0 ? 2 : 0) << "node " << node;
      if (node > 0) expectedRecords.insert(Name(node));
    }

    const std::vector<std::string> lines = Lines(shared.Read("ZARVO.ANS"));
    const std::string dashes(80, '-');
    std::map<std::string, int> seen;
    for (const auto& l : lines) ++seen[l];
    // Lines every caller writes alike.
    const int callers = (round + 1) * kNodes;
    const int completed = (round + 1) * (kNodes - 1);
    EXPECT_EQ(seen[" "], callers);
    EXPECT_EQ(seen[dashes], callers);
    EXPECT_EQ(seen["shared note "], completed);
    EXPECT_EQ(seen["    "], completed);
    // Each caller's own lines: once each, in order, after its header, which
    // is three lines together.
    size_t accounted = seen[" "] + seen[dashes] + seen["shared note "] + seen["    "];
    for (int r = 0; r <= round; ++r) {
      for (int node = 0; node < kNodes; ++node) {
        SCOPED_TRACE("round " + std::to_string(r) + " node " + std::to_string(node));
        std::vector<std::string> own = OwnLines(node, r);
        if (node == 0) own.resize(1);
        const std::regex header(Name(node) + " [0-9]{2}-[0-9]{2}-[0-9]{4} [0-9:]{8}");
        std::vector<size_t> headers;
        for (size_t i = 0; i < lines.size(); ++i)
          if (std::regex_match(lines[i], header)) headers.push_back(i);
        ASSERT_EQ(headers.size(), static_cast<size_t>(round + 1));
        const size_t at = headers[r];
        ASSERT_GE(at, 2u);
        EXPECT_EQ(lines[at - 1], dashes);
        EXPECT_EQ(lines[at - 2], " ");
        size_t previous = at;
        for (const auto& line : own) {
          EXPECT_EQ(seen[line], 1) << line;
          const size_t i = std::find(lines.begin(), lines.end(), line) - lines.begin();
          EXPECT_GT(i, previous) << line;
          previous = i;
        }
        accounted += own.size();
      }
    }
    accounted += callers;  // the header lines with names
    EXPECT_EQ(accounted, lines.size()) << "lines that belong to no caller";

    std::multiset<std::string> records;
    const std::regex record("[0-9]{2}-[0-9]{2}-[0-9]{4}[0-9]{2}:[0-9]{2}:[0-9]{2}(CALLER [0-9]+)");
    for (const auto& l : Lines(shared.Read("zarvo.dat"))) {
      std::smatch m;
      EXPECT_TRUE(std::regex_match(l, m, record)) << l;
      records.insert(m[1]);
    }
    EXPECT_EQ(records, expectedRecords);
  }
}

}  // namespace
}  // namespace zarvo::test
