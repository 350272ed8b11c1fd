// SPDX-License-Identifier: MIT
// The count of distinct names in bounded memory is the count a std::set
// gives, however many sorted runs the names went out in: a name seen again
// in a later run, names that differ in a NUL byte or a high byte, names
// longer than a run's read buffer, and more runs than one merge takes.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "sysop/distinct_names.h"

namespace zarvo::sysop {
namespace {

TEST(DistinctNames, CountsWhatAStdSetHoldsInEveryRunLayout) {
  const std::string alphabet = std::string("AB a\x81\xff", 6) + std::string(1, '\0');
  const struct {
    size_t memory;  // the counter's bound
    size_t names;   // names added, repeats among them
    size_t minRuns;
  } cases[] = {
      {1 << 20, 20000, 0},    // all in memory
      {64 << 10, 30000, 2},   // a few runs, one merge
      {16 << 10, 200000, 65}, // more runs than one merge takes
  };
  for (const auto& c : cases) {
    std::mt19937 random(static_cast<unsigned>(c.names));
    DistinctNames counter(c.memory);
    std::set<std::string> expected;
    for (size_t i = 0; i < c.names; ++i) {
      std::string name;
      for (size_t n = 1 + random() % 9; n > 0; --n) name += alphabet[random() % alphabet.size()];
      if (i % 5000 == 0) name.assign(70000 + random() % 3, 'L');  // longer than a read buffer
      counter.Add(name);
      expected.insert(name);
    }
    EXPECT_GE(counter.runs(), c.minRuns) << c.memory;
    uint64_t count = 0;
    ASSERT_TRUE(counter.Count(&count)) << c.memory;
    EXPECT_EQ(count, expected.size()) << c.memory;
  }
}

TEST(DistinctNames, NoNamesCountNone) {
  DistinctNames counter(4096);
  uint64_t count = 7;
  ASSERT_TRUE(counter.Count(&count));
  EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace zarvo::sysop
