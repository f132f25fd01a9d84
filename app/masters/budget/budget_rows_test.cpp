// The budget's row formulas and level totals on a small side of every level.

#include "app/masters/budget/budget_rows.h"

#include <gtest/gtest.h>

#include <string>

namespace app {
namespace {

constexpr TCorrectionSwitches kAllOn = {true, true, true, true};

TBudgetRow Row(std::optional<int> level, int side, TBudgetAmount initial, std::optional<int> flg_e = {},
               std::optional<int> flg_g = {}) {
  TBudgetRow row;
  row.FlgA = level;
  row.FlgC = side;
  row.FlgE = flg_e;
  row.FlgG = flg_g;
  row.amounts[kInitialBudget] = initial;
  return row;
}

// The expenditure side: a level-3 total over a level-2 total over a level-1
// total of two small items (one of them a 119 row), another level-1 total
// without small items, a level-4 total, a computed line with a typed amount,
// a second level-3 block and the side's level-5 total; then an income side
// whose level-5 total comes to 0.
std::vector<TBudgetRow> AllLevels() {
  return {
      Row(3, 0, {}),                 //  0 large A
      Row(2, 0, {}),                 //  1 middle
      Row(1, 0, {}),                 //  2 small total
      Row(0, 0, 100, 1),             //  3 a, small item
      Row(0, 0, 50, 1, 119),         //  4 b, small item counted negated
      Row(0, 0, 30),                 //  5 c
      Row(1, 0, 7),                  //  6 small total without small items
      Row(0, 0, 5),                  //  7 d
      Row(4, 0, {}),                 //  8 block total
      Row(9, 0, 999),                //  9 computed line
      Row(3, 0, {}),                 // 10 large B
      Row(0, 0, 1000),               // 11 e
      Row(5, 0, {}),                 // 12 side total
      Row(0, 1, 40),                 // 13 income f
      Row(0, 1, 40, {}, 119),        // 14 income g, negated
      Row(5, 1, {}),                 // 15 side total 0
  };
}

TEST(BudgetRowsTest, TotalsOfEveryLevelFromTheInitialBudget) {
  std::vector<TBudgetRow> rows = AllLevels();
  const TLevelFiveTotals footer = RollUpBudget(rows, kAllOn);
  struct Expected {
    int row;
    TBudgetAmount initial;
    const char* why;
  };
  const Expected expected[] = {
      {0, 85, "level 3 takes in what the level-2 row below it totals"},
      {1, 85, "level 2: a, b negated, c, d up to the level-4 row"},
      {2, 50, "level 1: only the small items, b negated"},
      {6, {}, "level 1 without small items is empty"},
      {8, 85, "level 4: the posting rows since the side began"},
      {9, 999, "level 9 is never a total (emptied only by the zero fill)"},
      {10, 1000, "second block"},
      {12, 1085, "level 5: the whole side"},
      {15, {}, "a level-5 total of 0 is empty"},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(rows[e.row].amounts[kInitialBudget], e.initial) << e.why;
    EXPECT_EQ(rows[e.row].amounts[kBudget], e.initial) << e.why << " (budget)";
  }
  EXPECT_EQ(footer.budget, (TSideSums{1085, {}})) << "the income side's box stays empty";
  EXPECT_EQ(footer.next_year, (TSideSums{}));
}

TEST(BudgetRowsTest, ZeroFillGivesNumbersAndEmptiesComputedLines) {
  std::vector<TBudgetRow> rows = AllLevels();
  RollUpBudget(rows, kAllOn);
  rows[9].amounts[kOpening] = 12;
  TBudgetRow no_level = Row(std::nullopt, 0, 5);
  rows.push_back(no_level);
  for (TBudgetRow& row : rows) ZeroFill(row);
  EXPECT_EQ(rows[6].amounts[kInitialBudget], 0) << "the empty level-1 total becomes 0";
  EXPECT_EQ(rows[15].amounts[kBudget], 0);
  EXPECT_EQ(rows[3].amounts[kMovement], 0) << "all sixteen columns";
  for (const int at : {9, 16})
    for (int c = 0; c < kBudgetColumnCount; ++c) EXPECT_FALSE(rows[at].amounts[c]) << at << " " << c;
}

TEST(BudgetRowsTest, CorrectionSwitchesChooseWhatCounts) {
  struct Case {
    TCorrectionSwitches switches;
    TYen budget;
    const char* why;
  };
  const Case cases[] = {
      {{true, true, true, true}, 100 + 10 + 20 + 30 + 40, "all four corrections, never the fifth"},
      {{true, false, true, true}, 100 + 10 + 30 + 40, "chk2 off"},
      {{false, false, false, false}, 100, "none"},
      {{false, false, false, true}, 140, "only chk4"},
  };
  for (const Case& c : cases) {
    TBudgetRow row = Row(0, 0, 100);
    for (int k = 0; k < 5; ++k) row.amounts[kCorrection1 + k] = 10 * (k + 1);
    row.amounts[kPreviousBudget] = 90;
    row.amounts[kNextBudget] = 300;
    ApplyRowFormulas(row, c.switches);
    EXPECT_EQ(row.amounts[kBudget], c.budget) << c.why;
    EXPECT_EQ(row.amounts[kBudgetChange], c.budget - 90) << c.why;
    EXPECT_EQ(row.amounts[kNextBudgetChange], 300 - c.budget) << c.why;
  }
}

TEST(BudgetRowsTest, ResultsOfZeroAreStoredEmpty) {
  TBudgetRow row = Row(0, 0, 100);
  row.amounts[kPreviousBudget] = 100;
  row.amounts[kNextBudget] = 100;
  ApplyRowFormulas(row, kAllOn);
  EXPECT_EQ(row.amounts[kBudget], 100);
  EXPECT_FALSE(row.amounts[kBudgetChange]);
  EXPECT_FALSE(row.amounts[kNextBudgetChange]);
  TBudgetRow empty = Row(0, 0, {});
  ApplyRowFormulas(empty, kAllOn);
  EXPECT_FALSE(empty.amounts[kBudget]);
}

TEST(BudgetRowsTest, PostingSumsShowZeroAndNegate119) {
  std::vector<TBudgetRow> rows = AllLevels();
  RollUpBudget(rows, kAllOn);
  const TPostingSums sums = SumPostingRows(rows);
  EXPECT_EQ(sums.budget, (TSideSums{1085, 0})) << "posting rows only, 0 shown";
  EXPECT_EQ(sums.next_year, (TSideSums{0, 0}));
}

TEST(BudgetRowsTest, ConsolidationAddsOnlyWhatADepartmentGave) {
  TBudgetRow total = Row(0, 0, {});
  total.amounts[kCorrection1] = 5;
  TBudgetRow department = Row(0, 0, 100);
  department.amounts[kCorrection5] = 7;
  department.amounts[kOpening] = 1000;
  AddRollUpColumns(total, department);
  EXPECT_EQ(total.amounts[kInitialBudget], 100);
  EXPECT_EQ(total.amounts[kCorrection1], 5) << "an empty department value is skipped";
  EXPECT_EQ(total.amounts[kCorrection5], 7) << "correction 5 is consolidated";
  EXPECT_FALSE(total.amounts[kCorrection2]);
  EXPECT_FALSE(total.amounts[kOpening]) << "only the roll-up columns";
}

}  // namespace
}  // namespace app
