// The rebuild of the entry aids: the frequent list's limit, the pairs, the
// "／" cut and empty values.

#include "app/journal/tools/entry_aids_rebuild.h"

#include <gtest/gtest.h>

#include "platform/os/cp932.h"

namespace app {
namespace {

// The literals are UTF-8 while the rebuild works on CP932 bytes, so inputs and expected texts both
// pass through this conversion.
std::string Sj(const char* utf8) { return platform::Cp932String::FromUtf8(utf8).bytes(); }

// The first two lines differ only after the "／", so they give a single text, which keeps the first
// line's FlgT of 1.
TEST(EntryAidsRebuild, LearnsPairsAndTextsInVoucherOrder) {
  const std::vector<TAidsLine> lines = {
      {"50220", "10110", Sj("水道代／６月分"), 1}, {"50220", "10110", Sj("水道代／７月分"), 2},
      {"50220", "10120", Sj("電気代"), 1},        {"50100", "10110", "", 3},
      {"50220", "", Sj("電気代"), 1},             {"50220", "10110", Sj("ガス代"), 2}};
  const TEntryAids aids = RebuildEntryAids(lines);
  EXPECT_EQ(aids.frequent, (std::vector<std::string>{"50220", "50100"}));
  // Numbers run per debit account: 50220 goes on to 3 after 50100 has taken its own 1, and an
  // empty counter account uses up a number too.
  EXPECT_EQ(aids.counters, (std::vector<TCounterAccount>{
                               {"50220", 1, "10110"}, {"50220", 2, "10120"}, {"50100", 1, "10110"}, {"50220", 3, ""}}));
  // The last text gets number 2 because its pair already holds one text, although lines of other
  // pairs came between.
  EXPECT_EQ(aids.texts, (std::vector<TRebuiltText>{{"50220", "10110", 1, Sj("水道代／"), 1},
                                                   {"50220", "10120", 1, Sj("電気代"), 1},
                                                   {"50100", "10110", 1, "", 3},
                                                   {"50220", "", 1, Sj("電気代"), 1},
                                                   {"50220", "10110", 2, Sj("ガス代"), 2}}));
}

TEST(EntryAidsRebuild, FrequentListKeepsFortyAndTheLastFurtherAccount) {
  std::vector<TAidsLine> lines;
  // The accounts run from 10000 to 10044. The 41st place first takes 10040 and is then replaced
  // four times, ending with 10044.
  for (int n = 0; n < 45; ++n) lines.push_back({std::to_string(10000 + n), "10110", "", 1});
  lines.push_back({"10003", "10110", "", 1});  // already listed: nothing changes
  const TEntryAids aids = RebuildEntryAids(lines);
  ASSERT_EQ(aids.frequent.size(), 41u);
  EXPECT_EQ(aids.frequent[0], "10000");
  EXPECT_EQ(aids.frequent[39], "10039");
  EXPECT_EQ(aids.frequent[40], "10044");
}

}  // namespace
}  // namespace app
