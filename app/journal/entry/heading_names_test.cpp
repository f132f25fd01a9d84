// The heading names the ledgers title an account with: the two upward walks
// over a chart, and the module reading the data folder's charts.

#include "app/journal/entry/heading_names.h"

#include <gtest/gtest.h>

#include "app/totals/testing/totals_fixture.h"

namespace app {
namespace {

// Builds one chart line from UTF-8 text; leaving out the third argument makes a line that is not a
// small item.
THeadingLine Heading(const char* utf8, int flg_a, int flg_e = 0) {
  return {Cp932String::FromUtf8(utf8), flg_a, flg_e};
}

// One row of the table: the walk starts at index, and the last four members are the expected names
// in UTF-8, with "" for a name that must stay empty.
struct HeadingCase {
  const char* name;
  std::vector<THeadingLine> chart;
  int index;
  const char* large;
  const char* middle;
  const char* account;
  const char* small;
};

// In the first case the walk starts at S2, passes S1 because a small item is already named, and
// stops at A; the second walk goes on from A through M to L.
TEST(HeadingNamesTest, TwoWalksUpTheChartNameTheHeadings) {
  // The example chart: large L, middle M, account A with small items S1, S2.
  const std::vector<THeadingLine> example = {Heading("L", 3), Heading("M", 2), Heading("A", 0),
                                             Heading("S1", 0, 1), Heading("S2", 0, 1)};
  // With L, T, M, A and a start at A, level 4 of T ends the second walk before L, so the large
  // name stays empty. A start on M finds no account, so the first walk runs to L and the second
  // never sees M.
  const HeadingCase cases[] = {
      {"small item S2", example, 4, "L", "M", "A", "S2"},
      {"small item S1", example, 3, "L", "M", "A", "S1"},
      {"account A", example, 2, "L", "M", "A", ""},
      {"a middle line walks past itself to the first line", example, 1, "L", "", "", ""},
      {"a line of level 4 between", {Heading("L", 3), Heading("T", 4), Heading("M", 2), Heading("A", 0)}, 3, "",
       "M", "A", ""},
      {"no large line above", {Heading("M", 2), Heading("A", 0), Heading("S", 0, 1)}, 2, "", "M", "A", "S"},
      {"mid-account line names the account", {Heading("L", 3), Heading("B", 1), Heading("S", 0, 1)}, 2, "L", "",
       "B", "S"},
      {"only the nearest middle line", {Heading("L", 3), Heading("M1", 2), Heading("M2", 2), Heading("A", 0)}, 3,
       "L", "M2", "A", ""},
      {"small items up to the first line", {Heading("S1", 0, 1), Heading("S2", 0, 1)}, 1, "", "", "", "S2"},
      {"index outside the chart", example, 5, "", "", "", ""},
      {"full-width and half-width spaces",
       {Heading("大　科　目", 3), Heading("中 科 目", 2), Heading("科　目 名", 0), Heading("小　科目", 0, 1)}, 3,
       "大科目", "中科目", "科目名", "小科目"},
  };
  for (const HeadingCase& c : cases) {
    // The checks do not stop the loop, and each failure prints its case name.
    const THeadingNames names = HeadingNamesAt(c.chart, c.index);
    EXPECT_EQ(names.LargeHeadingName.ToUtf8(), c.large) << c.name;
    EXPECT_EQ(names.MiddleHeadingName.ToUtf8(), c.middle) << c.name;
    EXPECT_EQ(names.AccountHeadingName.ToUtf8(), c.account) << c.name;
    EXPECT_EQ(names.SmallItemName.ToUtf8(), c.small) << c.name;
  }
}

class FancTest : public testing::TotalsFolderTest {};

TEST_F(FancTest, ReadsBothChartsAndEmptiesTheNamesForAnUnknownKey) {
  using testing::RunSql;
  RunSql("AAA", "INSERT INTO kamoku (code, 科目名, FlgA, FlgE) VALUES ('10000', '大　科目', 3, 0)");
  RunSql("AAA", "INSERT INTO kamoku (code, 科目名, FlgA, FlgE) VALUES ('10100', '中科目', 2, 0)");
  RunSql("AAA", "INSERT INTO kamoku (code, 科目名, FlgA, FlgE) VALUES ('10200', '科目', 0, 0)");
  RunSql("AAA", "INSERT INTO kamoku (code, 科目名, FlgA, FlgE) VALUES ('10201', '小 科目', 0, 1)");
  // Numbers 9 and 12 also test the chart's order: as numbers 9 stands above 12, while as text "12"
  // would come first and the walk up would miss the large account.
  RunSql("AAA", "INSERT INTO kamoku2 (SNo, 科目名, FlgA, FlgE) VALUES (9, '収入の部', 3, 0)");
  RunSql("AAA", "INSERT INTO kamoku2 (SNo, 科目名, FlgA, FlgE) VALUES (12, '授業料', 0, 0)");
  TFanc fanc(DM());
  // This reference points into the module, so its names must be checked before the next lookup
  // overwrites them.
  const THeadingNames& names = fanc.kamokumei(Cp932String("10201"));
  EXPECT_EQ(names.LargeHeadingName.ToUtf8(), "大科目");
  EXPECT_EQ(names.MiddleHeadingName.ToUtf8(), "中科目");
  EXPECT_EQ(names.AccountHeadingName.ToUtf8(), "科目");
  EXPECT_EQ(fanc.SmallItemName().ToUtf8(), "小科目");

  fanc.kamokumei2(Cp932String("12"));
  EXPECT_EQ(fanc.LargeHeadingName().ToUtf8(), "収入の部");
  EXPECT_EQ(fanc.AccountHeadingName().ToUtf8(), "授業料");
  // The small item found by the previous lookup must be gone, since this account has none.
  EXPECT_EQ(fanc.SmallItemName().ToUtf8(), "");

  // Both unknown keys follow a lookup that filled names, so the empty result shows that old names
  // are cleared first.
  EXPECT_EQ(fanc.kamokumei(Cp932String("99999")), THeadingNames()) << "an unknown code leaves every name empty";
  EXPECT_EQ(fanc.kamokumei2(Cp932String("77")), THeadingNames());
}

}  // namespace
}  // namespace app
