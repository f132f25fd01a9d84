#include "app/totals/dept_shares.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "app/totals/work_journal.h"

namespace app {
namespace {

constexpr TCurrency kYen = platform::kCurrencyScale;

TDeptPercentages Percentages(std::initializer_list<int> first_departments) {
  TDeptPercentages percentages{};
  int dept = 0;
  for (const int p : first_departments) percentages[dept++] = p;
  return percentages;
}

// The shares of departments 1 to n, in whole yen.
std::vector<std::int64_t> SharesInYen(const DeptShares& shares, int n) {
  std::vector<std::int64_t> yen;
  for (int dept = 1; dept <= n; ++dept) yen.push_back(shares.Share[dept] / kYen);
  return yen;
}

TEST(DeptSharesTest, AnAmountIsSplitByPercentagesWithTheRemainderToTheLargest) {
  const struct {
    const char* name;
    std::int64_t amount;
    TDeptPercentages percentages;
    std::vector<std::int64_t> shares;  // departments 1, 2, 3
  } cases[] = {
      {"1,001 at 50/30/20: the yen left goes to department 1", 1001, Percentages({50, 30, 20}), {501, 300, 200}},
      {"1,001 at 50/50: the tie goes to the lower number", 1001, Percentages({50, 50}), {501, 500, 0}},
      {"1,000 at 60/30: the shortfall below 100 goes to the largest", 1000, Percentages({60, 30}), {700, 300, 0}},
      {"-1,001 at 50/50: shares truncate toward zero", -1001, Percentages({50, 50}), {-501, -500, 0}},
      {"the largest percentage need not be the first", 1001, Percentages({20, 50, 30}), {200, 501, 300}},
      {"a department at 0 % gets nothing", 1001, Percentages({0, 100}), {0, 1001, 0}},
      {"no positive percentage: nothing is handed out", 1001, Percentages({}), {0, 0, 0}},
      {"0 yen", 0, Percentages({50, 50}), {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DeptShares shares = SplitByPercentages(c.amount * kYen, c.percentages);
    EXPECT_EQ(SharesInYen(shares, 3), c.shares);
    EXPECT_EQ(shares.Share[0], 0);
  }
}

TEST(DeptSharesTest, WheneverAPercentageIsPositiveTheSharesAddUpToTheAmount) {
  std::mt19937_64 random(20240401);
  for (int round = 0; round < 20000; ++round) {
    TDeptPercentages percentages{};
    // Mostly sensible charts, sometimes percentages above 100 or below 0,
    // and sometimes none positive at all.
    const int kind = static_cast<int>(random() % 4);
    for (int& p : percentages) {
      const int draw = static_cast<int>(random() % 100);
      if (kind == 0) p = draw < 70 ? 0 : draw;
      if (kind == 1) p = static_cast<int>(random() % 201) - 50;
      if (kind == 2) p = static_cast<int>(random() % 32768);
      if (kind == 3) p = draw < 90 ? 0 : -draw;
    }
    // Up to a trillion yen; a hundred million where percentages run to the
    // SMALLINT limit, whose shares would pass what a currency value holds.
    const std::int64_t magnitude = round % 3 == 0 && kind != 2 ? 1000000000000LL : 100000000LL;
    const TCurrency amount =
        (static_cast<std::int64_t>(random() % (2 * magnitude)) - magnitude) * kYen + (round % 5 == 0 ? 5000 : 0);
    bool any_positive = false;
    for (const int p : percentages) any_positive = any_positive || p > 0;
    SCOPED_TRACE(::testing::Message() << "round " << round << " amount " << amount);
    const DeptShares shares = SplitByPercentages(amount, percentages);
    TCurrency sum = 0;
    for (int dept = 1; dept <= 20; ++dept) sum += shares.Share[dept];
    EXPECT_EQ(sum, shares.Sum);
    if (any_positive) {
      EXPECT_EQ(sum, amount);
    } else {
      for (int dept = 1; dept <= 20; ++dept) EXPECT_EQ(shares.Share[dept] % kYen, 0);
    }
  }
}

// A share is the amount times the percentage, divided down to whole yen in
// full precision, also where that product passes 64 bits.
TEST(DeptSharesTest, AShareIsExactWhetherOrNotItsProductFitsSixtyFourBits) {
  for (const int p : {1, 7, 100, 32766, -32768}) {
    const std::int64_t edge = INT64_MAX / (p < 0 ? -static_cast<std::int64_t>(p) : p);
    for (const std::int64_t amount : {edge, edge + 1, -edge, -edge - 1, edge / 3 + 1}) {
      SCOPED_TRACE(::testing::Message() << "percentage " << p << " amount " << amount);
      // Department 2's percentage is the larger: it takes the remainder,
      // department 1 its share alone.
      const TDeptPercentages percentages = Percentages({p, p < 0 ? 1 : p + 1});
      const __int128 expected = static_cast<__int128>(amount) * p / (100 * kYen) * kYen;
      try {
        EXPECT_TRUE(SplitByPercentages(amount, percentages).Share[1] == expected);
      } catch (const std::range_error&) {
        // Refused for its sum, as before: the shares are not told.
      }
    }
  }
}

TEST(DeptSharesTest, SharesBeyondACurrencyValueAreRefused) {
  TDeptPercentages huge{};
  huge.fill(32767);
  EXPECT_THROW(SplitByPercentages(900000000000000000LL, huge), std::range_error);
}

// A common line's amounts for one department: each side split by the
// percentages of the line's activity account.
TEST(DeptSharesTest, ACommonLineKeepsEachSideSplitByItsActivityAccount) {
  const TDeptPercentages split_50_30_20 = Percentages({50, 30, 20});
  const TDeptPercentages all_to_3 = Percentages({0, 0, 100});
  const struct {
    const char* name;
    TLineAmounts line;
    const TDeptPercentages* debit;
    const TDeptPercentages* credit;
    int dept;
    TLineAmounts kept;  // in yen
  } cases[] = {
      {"debit activity, department 1", {1001, 1001}, &split_50_30_20, nullptr, 1, {501, 501}},
      {"debit activity, department 2", {1001, 1001}, &split_50_30_20, nullptr, 2, {300, 300}},
      {"credit activity, department 3", {1001, 1001}, nullptr, &split_50_30_20, 3, {200, 200}},
      {"a department at 0 %", {1001, 1001}, &split_50_30_20, nullptr, 4, {0, 0}},
      {"two balance-sheet accounts: in full", {1001, 1001}, nullptr, nullptr, 2, {1001, 1001}},
      {"unequal sides keep both amounts", {1001, 1000}, &split_50_30_20, nullptr, 1, {501, 500}},
      {"unequal sides, credit activity", {1001, 1000}, nullptr, &split_50_30_20, 2, {300, 300}},
      {"both sides activity: the debit account governs", {1001, 1001}, &split_50_30_20, &all_to_3, 3, {200, 200}},
      {"both sides activity, department 1", {1001, 1001}, &split_50_30_20, &all_to_3, 1, {501, 501}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TLineAmounts kept =
        DeptAmountsOfCommonLine({c.line.Debit * kYen, c.line.Credit * kYen}, c.debit, c.credit, c.dept);
    EXPECT_EQ(kept, (TLineAmounts{c.kept.Debit * kYen, c.kept.Credit * kYen}));
  }
}

}  // namespace
}  // namespace app
