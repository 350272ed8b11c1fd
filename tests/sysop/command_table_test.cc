// SPDX-License-Identifier: MIT
// zarvo-sysop's tables reach its users: every command is listed by --help
// and has a help of its own, every output is asked for by the option its
// command's help lists, and that option gives that output.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "door_sessions.h"
#include "sysop/answer_outputs.h"
#include "sysop/command_line.h"
#include "sysop_run.h"

namespace zarvo::test {
namespace {

TEST(CommandTable, EveryCommandIsListedByTheHelpAndHasItsOwn) {
  ScratchDir dir;
  const SysopResult top = RunSysop(dir.path(), {"--help"});
  ASSERT_EQ(top.status, 0);
  const size_t listed = top.out.find("\nSubcommands:\n");
  ASSERT_NE(listed, std::string::npos) << top.out;
  for (const std::string& name : sysop::CommandLine().CommandNames()) {
    EXPECT_NE(top.out.find("\n  " + name + " ", listed), std::string::npos) << name;
    const SysopResult own = RunSysop(dir.path(), {name, "--help"});
    EXPECT_EQ(own.status, 0) << name;
    EXPECT_NE(own.out.find("Usage: zarvo-sysop " + name + " "), std::string::npos) << own.out;
  }
}

TEST(CommandTable, EveryOutputComesFromTheOptionItsCommandsHelpLists) {
  ScratchDir node;
  node.Write("ZARVO.QUE", CrLf({" Colour?", ":", " Why?", "E"}));
  ASSERT_EQ(PlaySession(node, {"ANN", "2026-05-17 10:00:00", {}, "red\rbecause\r\r", ""}), 0);
  std::set<std::string> outputs;
  for (const sysop::AnswerOutputKind& kind : sysop::AnswerOutputKinds()) {
    SCOPED_TRACE(kind.name);
    std::vector<std::string> args = {kind.command};
    std::string page;
    if (*kind.option) {
      const SysopResult help = RunSysop(node.path(), {kind.command, "--help"});
      EXPECT_NE(help.out.find(std::string("\n  ") + kind.option + " "), std::string::npos)
          << help.out;
      args.push_back(kind.option);
      // An output that takes a file writes it there.
      if (help.out.find(std::string("\n  ") + kind.option + " TEXT") != std::string::npos) {
        page = "page";
        args.push_back(page);
      }
    }
    const SysopResult r = RunSysop(node.path(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string written = page.empty() ? r.out : ReadWhole(node.path() + "/" + page);
    EXPECT_NE(written.find("Colour?"), std::string::npos) << written;
    EXPECT_TRUE(outputs.insert(written).second) << "the same as another output:\n" << written;
  }
}

}  // namespace
}  // namespace zarvo::test
