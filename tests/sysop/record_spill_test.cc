// SPDX-License-Identifier: MIT
// The register's record spill against a plain sort: names in byte order
// (high bytes after ASCII, an empty name first), then time and place, the
// same however few records it may hold at once, and the same when read
// again, also where no temporary file can be made.
#include "sysop/record_spill.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "pty_harness.h"

namespace zarvo::sysop {
namespace {

using Row = std::tuple<std::string, uint64_t, uint32_t, uint64_t>;

TEST(RecordSpill, HandsOutRecordsSortedWhateverItHoldsAtOnce) {
  test::ScratchDir dir;
  setenv("TMPDIR", dir.path().c_str(), 1);
  const std::vector<std::string> names = {"BOB", "", "\x81" "BER", "ANN", "ann", "ANN ", "BO"};
  std::mt19937 random(7);
  std::vector<Row> rows;
  for (uint64_t line = 1; line <= 2000; ++line)
    rows.emplace_back(names[random() % names.size()], random() % 50, static_cast<uint32_t>(random() % 2),
                      line);
  std::vector<Row> sorted = rows;
  std::sort(sorted.begin(), sorted.end());
  const std::string missing = dir.path() + "/missing";
  // Where temporary files can be made; where none can, so all stay in
  // memory; and where the files run out half way.
  enum class Files { kEvery, kNone, kHalf };
  for (const Files files : {Files::kEvery, Files::kNone, Files::kHalf}) {
    // One record at a time, a few, and all of them in memory.
    for (const size_t held : {size_t{1}, size_t{7}, size_t{1000}, size_t{100000}}) {
      setenv("TMPDIR", files == Files::kNone ? missing.c_str() : dir.path().c_str(), 1);
      RecordSpill spill(held * sizeof(SpilledRecord));
      for (size_t i = 0; i < rows.size(); ++i) {
        if (files == Files::kHalf && i == rows.size() / 2) setenv("TMPDIR", missing.c_str(), 1);
        const auto& [name, stamp, file, line] = rows[i];
        const Status added = spill.Add({spill.Id(name), file, stamp, line});
        ASSERT_TRUE(added.ok) << added.message;
      }
      const Status finished = spill.Finish();
      ASSERT_TRUE(finished.ok) << finished.message;
      for (int pass = 0; pass < 2; ++pass) {
        std::vector<Row> out;
        const Status read = spill.ForEach(
            [&](const SpilledRecord& r) { out.emplace_back(spill.Name(r.name), r.stamp, r.file, r.line); });
        ASSERT_TRUE(read.ok) << read.message;
        EXPECT_EQ(out, sorted) << held << " held, files " << static_cast<int>(files) << ", pass " << pass;
      }
    }
  }
  unsetenv("TMPDIR");
}

}  // namespace
}  // namespace zarvo::sysop
