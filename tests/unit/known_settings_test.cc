// SPDX-License-Identifier: MIT
// The table of the door's setting names: every name the sources read is in
// it, and a name that is not gets the nearest one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "posix/known_settings.h"

namespace zarvo {
namespace {

TEST(KnownSettings, EveryNameTheSourcesReadIsInTheTable) {
  const std::regex quoted("\"(ZARVO_[A-Z0-9_]+)");
  size_t names = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(ZARVO_SOURCE_DIR) + "/src")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    for (std::sregex_iterator m(source.begin(), source.end(), quoted), end; m != end; ++m) {
      std::string name = (*m)[1];
      if (name == "ZARVO_COM") name += "1";  // ports are named with their number added
      ++names;
      EXPECT_TRUE(IsKnownSetting(name)) << name << " in " << entry.path();
    }
  }
  EXPECT_GT(names, 10u);
}

TEST(KnownSettings, PortsAndNearNames) {
  const struct {
    const char* name;
    bool known;
    const char* closest;  // for one that is not; nullptr: any of several as near
  } cases[] = {
      {"ZARVO_COM1", true, ""},
      {"ZARVO_COM64", true, ""},
      {"ZARVO_COM65", false, nullptr},
      {"ZARVO_COM0", false, "ZARVO_COM1"},
      {"ZARVO_COM01", false, "ZARVO_COM1"},
      {"ZARVO_COMM2", false, "ZARVO_COM2"},
      {"ZARVO_COM", false, "ZARVO_COM1"},
      {"ZARVO_DROPFIEL", false, "ZARVO_DROPFILE"},
      {"ZARVO_IDEL", false, "ZARVO_IDLE"},
      {"ZARVO_CONSOL", false, "ZARVO_CONSOLE"},
      {"ZARVO_LINETIMEOUT", false, "ZARVO_LINE_TIMEOUT"},
      {"ZARVO_SCREEN", true, ""},
      {"ZARVO_RESUME_DAYS", true, ""},
      {"ZARVO_EVENT", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsKnownSetting(c.name), c.known) << c.name;
    if (!c.known && c.closest) {
      EXPECT_EQ(ClosestKnownSetting(c.name), c.closest) << c.name;
    }
  }
  const char* environment[] = {"PATH=/bin", "ZARVO_IDLE=5", "ZARVO_TELENT=on", "ZARVOX=1", nullptr};
  EXPECT_EQ(UnknownSettingReports(environment),
            std::vector<std::string>{
                "ZARVO_TELENT is not a setting of the door (did you mean ZARVO_TELNET?)"});
}

}  // namespace
}  // namespace zarvo
