// The carry-forward computation in memory: the roll-up, the product-code
// variants and the side sums.

#include "app/masters/carry_forward/opening_rows.h"

#include <gtest/gtest.h>

namespace app {
namespace {

constexpr TOpeningFlag kNoFlag;

// The row is filled by position (FlgA, FlgC, FlgE, FlgG, Opening). The flags share one type, so
// reordering them in TOpeningRow would still compile and mix them up here.
TOpeningRow OpeningLine(TOpeningFlag level, int side, TOpeningAmount opening, TOpeningFlag flg_e = kNoFlag,
                TOpeningFlag flg_g = kNoFlag) {
  return TOpeningRow{level, side, flg_e, flg_g, opening};
}

// Amounts typed into total rows, such as 11, 123 and 77, must be replaced by the computed sums.
// Read from the bottom, the postings 25 and 50 give the second level 2 its 75, then 200 and 100
// give the first its 300, and level 3 collects all four as 375.
TEST(OpeningRollUp, GoldenHierarchyOfBothSides) {
  struct Line {
    const char* name;
    TOpeningRow row;
    TOpeningAmount expected;
  };
  const Line lines[] = {
      // Debit side.
      {"level 3 over two level-2 rows and a level-4 row", OpeningLine(3, 0, {}), 375},
      {"level 2", OpeningLine(2, 0, {}), 300},
      {"posting", OpeningLine(0, 0, 100), 100},
      {"posting", OpeningLine(0, 0, 200), 200},
      {"second level 2, stopped by nothing below", OpeningLine(2, 0, 11), 75},
      {"posting", OpeningLine(0, 0, 50), 50},
      {"level 4 totals the posting rows since the last 4 or 5", OpeningLine(4, 0, {}), 350},
      {"posting after the level-4 row still counts into level 3", OpeningLine(0, 0, 25), 25},
      {"level 3 whose members add to 0 is stored empty", OpeningLine(3, 0, 123), {}},
      {"level 1 over small items adding to 0", OpeningLine(1, 0, 9), {}},
      {"small item", OpeningLine(0, 0, 40, 1), 40},
      {"small item", OpeningLine(0, 0, -40, 1), -40},
      {"level 10 keeps its balance and enters no sum", OpeningLine(10, 0, 999), 999},
      {"row without a level is left alone", OpeningLine(kNoFlag, 0, 5), 5},
      {"level 5 totals the whole side", OpeningLine(5, 0, {}), 375},
      // Credit side.
      {"level 3", OpeningLine(3, 1, {}), 300},
      {"posting", OpeningLine(0, 1, 300), 300},
      {"level 4", OpeningLine(4, 1, {}), 300},
      {"level 9 is emptied even when typed", OpeningLine(9, 1, 77), {}},
      {"level 5", OpeningLine(5, 1, {}), 300},
  };
  std::vector<TOpeningRow> rows;
  for (const Line& line : lines) rows.push_back(line.row);
  // This code has every computation switch off, so only the two level passes run.
  RollUpOpening(rows, OpeningVariantOf("vesQ7K3"));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Opening, lines[i].expected) << i << " " << lines[i].name;
  // The debit 375 is 100 + 200 + 50 + 25 + 40 - 40, taken from the posting rows alone; adding the
  // total rows would count the same yen again.
  EXPECT_EQ(SumOpeningSides(rows), (TOpeningSideSums{375, 300})) << "level 10 and rows without a level count nowhere";
}

// The 8 typed into the level-3 and level-5 rows must vanish: a total over empty postings is stored
// empty and does not keep its old amount.
TEST(OpeningRollUp, EmptyBalancesGiveEmptyTotalsAndZeroSums) {
  std::vector<TOpeningRow> rows = {OpeningLine(3, 0, 8), OpeningLine(0, 0, {}), OpeningLine(5, 0, 8), OpeningLine(0, 1, {}), OpeningLine(5, 1, {})};
  RollUpOpening(rows, OpeningVariantOf("vesQ7K3"));
  for (const TOpeningRow& row : rows) EXPECT_EQ(row.Opening, std::nullopt);
  EXPECT_EQ(SumOpeningSides(rows), (TOpeningSideSums{0, 0}));
}

// One chart for every variant: special-line codes on both sides, a level-4
// and a level-5 row closing each side.
std::vector<TOpeningRow> VariantChart() {
  // Without a variant, the debit level 4 is 10 + 5 + 7 = 22, level 5 adds 1 and 99 for 122, and
  // the credit postings 4, 50, 8, 20 and 3 make 85. The test below picks rows by index, so a row
  // added or moved here shifts its expectations.
  return {
      OpeningLine(0, 0, 10, kNoFlag, 2),  OpeningLine(0, 0, 5, kNoFlag, 3),   OpeningLine(0, 0, 7, kNoFlag, 11), OpeningLine(4, 0, {}),
      OpeningLine(0, 0, 1),             OpeningLine(0, 0, 99, kNoFlag, 12), OpeningLine(5, 0, {}),
      OpeningLine(0, 1, 4, kNoFlag, 2),   OpeningLine(0, 1, 50, kNoFlag, 13), OpeningLine(0, 1, 8, kNoFlag, 11), OpeningLine(0, 1, 20, kNoFlag, 12),
      OpeningLine(0, 1, 3, kNoFlag, 130), OpeningLine(4, 1, {}),            OpeningLine(5, 1, {}),
  };
}

TEST(OpeningRollUp, VariantTableOneRowPerProductCode) {
  using A = TOpeningAmount;
  struct Case {
    const char* code;
    // Rows 3, 5, 6 of the debit side; rows 8 to 13 of the credit side.
    A debit_level4, debit_g12, debit_level5, credit_g13, credit_g11, credit_g12, credit_g130, credit_level4,
        credit_level5;
    int paired_level;
    bool closing_line;
  };
  // For vesM7K3 the debit FlgG 12 row becomes 10, so level 5 is 10 + 5 + 7 + 1 + 10 = 33. For
  // vesT7K3 that row becomes 7 only after the totals, so level 5 stays 122. The last two codes are
  // not in the table: "Vest7k3" matches in upper case and "vesX9K9" falls to the default.
  const Case cases[] = {
      {"vesQ7K3", 22, 99, 122, 50, 8, 20, 3, 85, 85, 4, true},
      {"vesM7K3", 22, 10, 33, 5, 8, 6, 3, 26, 26, 4, true},
      {"vesM7K2", 22, 99, 122, 50, 8, 20, 3, 85, 85, 4, true},
      {"vesN8K3", 22, 99, 122, 50, 8, 20, 3, 85, 85, 4, true},
      {"vesT8K3", 22, 99, {}, {}, 7, 99, 3, 113, 113, 4, false},
      {"vesT8K4", 22, 99, 100, 50, 8, 20, 3, 85, 85, 5, false},
      {"vesT8K5", 22, 99, 100, 50, 8, 20, 3, 85, 85, 5, false},
      {"vesW8K3", 22, 99, {}, 50, 8, 20, 3, 85, 85, 5, false},
      {"vesT7K3", 22, 7, 122, 50, 8, 8, {}, 85, 85, 4, true},
      {"VEST7K3", 22, 7, 122, 50, 8, 8, {}, 85, 85, 4, false},
      {"Vest7k3", 22, 7, 122, 50, 8, 8, {}, 85, 85, 4, false},
      {"vesX9K9", 22, 99, 122, 50, 8, 20, 3, 85, 85, 4, false},
  };
  for (const Case& c : cases) {
    // A fresh chart for each code, since the roll-up overwrites its rows.
    std::vector<TOpeningRow> rows = VariantChart();
    const TOpeningVariant& variant = OpeningVariantOf(c.code);
    RollUpOpening(rows, variant);
    // Same order as `want`; the value number in a failure message counts along it, from 0 for the
    // debit level 4 to 8 for the credit level 5.
    const A got[] = {rows[3].Opening,  rows[5].Opening,  rows[6].Opening,  rows[8].Opening, rows[9].Opening,
                     rows[10].Opening, rows[11].Opening, rows[12].Opening, rows[13].Opening};
    const A want[] = {c.debit_level4, c.debit_g12,   c.debit_level5,  c.credit_g13,   c.credit_g11,
                      c.credit_g12,   c.credit_g130, c.credit_level4, c.credit_level5};
    for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << c.code << " value " << i;
    EXPECT_EQ(variant.PairedLevel, c.paired_level) << c.code;
    EXPECT_EQ(variant.ClosingLineTotals, c.closing_line) << c.code;
  }
}

}  // namespace
}  // namespace app
