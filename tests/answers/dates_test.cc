// SPDX-License-Identifier: MIT
// A caller's stamp as one number orders as year, then month and day, then
// time, and gives back the texts it was made of.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "answers/dates.h"

namespace zarvo::answers {
namespace {

TEST(StampNumber, OrdersByYearThenDayThenTimeAndGivesTheTextsBack) {
  // Each later than the one before it.
  const std::vector<std::pair<std::string, std::string>> stamps = {
      {"12-31-1999", "23:59:59"}, {"01-01-2000", "00:00:00"}, {"01-01-2000", "00:00:01"},
      {"01-01-2000", "00:01:00"}, {"01-01-2000", "01:00:00"}, {"01-02-2000", "00:00:00"},
      {"01-31-2000", "12:00:00"}, {"02-01-2000", "00:00:00"}, {"12-31-2000", "23:59:59"},
      {"01-01-2001", "00:00:00"}, {"09-09-9999", "99:99:99"},
  };
  for (size_t i = 0; i < stamps.size(); ++i) {
    const auto& [date, time] = stamps[i];
    const uint64_t stamp = StampNumber(date, time);
    if (i > 0) {
      EXPECT_LT(StampNumber(stamps[i - 1].first, stamps[i - 1].second), stamp) << date;
    }
    std::string backDate = "old", backTime = "old";
    StampText(stamp, &backDate, &backTime);
    EXPECT_EQ(backDate, date);
    EXPECT_EQ(backTime, time);
  }
}

}  // namespace
}  // namespace zarvo::answers
