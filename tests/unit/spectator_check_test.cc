// SPDX-License-Identifier: MIT
// A local screen named where the door keeps its files is refused with a
// report that says which setting and which file.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "posix/posix_platform.h"
#include "pty_harness.h"

namespace zarvo {
namespace {

using test::ScratchDir;

TEST(SpectatorCheck, TheReportNamesTheSettingItRefuses) {
  ScratchDir dir;
  dir.Write("ZARVO.ANS", "");
  const std::string spectator = dir.path() + "/ZARVO.ANS";
  const std::map<std::string, std::string> env = {{"ZARVO_CONSOLE", spectator}};
  PosixPlatform platform([&env](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_TRUE(platform.CheckSpectatorIsNot(dir.path() + "/zarvo.dat").ok);
  const Status s = platform.CheckSpectatorIsNot(spectator);
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.message, "ZARVO_CONSOLE=" + spectator + ": that is " + spectator +
                           "; the local screen must go elsewhere");
}

}  // namespace
}  // namespace zarvo
