/*
 * Checks the column build on rows made in memory, so no `BUMON` table is opened. One table-driven
 * test compares texts, hidden flags and the three counts; another follows DeptKinds and fills all
 * twenty columns, then reads numbers back through ColumnDept.
 */
#include "app/totals/consolidation_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace app {
namespace {

// Leaving out `f3` gives an empty `F3`, which the build takes as visible.
TConsolidationDept ConsDept(int code, std::optional<int> f1, std::optional<int> f3 = {}) {
  return {code, platform::Cp932String::FromUtf8("部門" + std::to_string(code)), f1, f3};
}

// Converts back to UTF-8 so that the texts compare with the literals of this source.
std::vector<std::string> ConsColumnTexts(const TDeptColumns& columns, int k) {
  std::vector<std::string> texts;
  for (const platform::Cp932String& text : columns.DeptColumns[k]) texts.push_back(text.ToUtf8());
  return texts;
}

// In the second case department 4 falls out for its `F1` of 0 and department 0 for its number.
// Departments 3, 7 and 9 become columns 1 to 3; 9 is hidden, so the counts are 3, 4 with the
// total, and 3 visible with the total.
TEST(ConsolidationColumnsTest, TheListsCloseBuildsTheColumns) {
  const struct {
    const char* name;
    std::vector<TConsolidationDept> depts;
    std::vector<std::vector<std::string>> columns;  // entries 1, 2, ...
    std::vector<int> hidden;                         // DeptColumnHidden from entry 0
    int count, with_total, count_f3;
  } cases[] = {
      {"none selected", {ConsDept(1, {}), ConsDept(2, 0)}, {}, {}, 0, 1, 1},
      {"a subtotal and a hidden column",
       {ConsDept(9, 1, 1), ConsDept(3, 1), ConsDept(7, 2), ConsDept(4, 0), ConsDept(0, 1)},
       {{"3", "部門3", "1"}, {"7", "部門7", "2"}, {"9", "部門9", "1"}},
       {0, 0, 1},
       3, 4, 3},
      {"F1 0 typed gives no column", {ConsDept(5, 0, 1), ConsDept(6, 3)}, {{"6", "部門6", "3"}}, {0}, 1, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TConsolidationColumns result = BuildConsolidationColumns(c.depts);
    EXPECT_EQ(result.Columns.DeptColumnCount, c.count);
    EXPECT_EQ(result.Columns.DeptColumnCountWithTotal, c.with_total);
    EXPECT_EQ(result.Columns.DeptColumnCountF3, c.count_f3);
    // Entry 0 and the entries past the last column are compared too: they must stay empty.
    for (int k = 0; k < kDeptCount; ++k) {
      const std::vector<std::string> expected =
          k >= 1 && k <= static_cast<int>(c.columns.size()) ? c.columns[k - 1] : std::vector<std::string>{"", "", ""};
      EXPECT_EQ(ConsColumnTexts(result.Columns, k), expected) << "column " << k;
    }
    // Flags past the expected ones must be 0, so a flag written one entry too far shows up.
    for (int i = 0; i < 51; ++i)
      EXPECT_EQ(result.Columns.DeptColumnHidden[i], i < static_cast<int>(c.hidden.size()) ? c.hidden[i] : 0) << i;
  }
}

TEST(ConsolidationColumnsTest, KindsFollowF1AndEveryDepartmentCanBeAColumn) {
  std::vector<TConsolidationDept> depts;
  for (int d = 1; d <= 20; ++d) depts.push_back(ConsDept(d, 1));
  // The index is one below the number: depts[4] is department 5, depts[5] department 6.
  depts[4].F1 = 0;
  depts[5].F1 = std::nullopt;
  TConsolidationColumns result = BuildConsolidationColumns(depts);
  EXPECT_EQ(result.DeptKinds[0], -1);
  EXPECT_EQ(result.DeptKinds[5], 0);
  EXPECT_EQ(result.DeptKinds[6], 0);
  EXPECT_EQ(result.DeptKinds[7], 1);

  // With both taken again, department 20 lands in column 20, the last entry there is.
  depts[4].F1 = depts[5].F1 = 1;
  result = BuildConsolidationColumns(depts);
  EXPECT_EQ(result.Columns.DeptColumnCount, 20);
  EXPECT_EQ(result.Columns.DeptColumnCountWithTotal, 21);
  EXPECT_EQ(ConsColumnTexts(result.Columns, 20), (std::vector<std::string>{"20", "部門20", "1"}));
  EXPECT_EQ(ColumnDept(result.Columns, 20), 20);
  EXPECT_EQ(ColumnDept(result.Columns, 0), std::nullopt);
}

}  // namespace
}  // namespace app
