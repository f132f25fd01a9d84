// The standard-method computation over base items given directly: the
// ratios, the rounding of each line and the deduction methods.

#include "app/statements/tax/standard_tax_computation.h"

#include <gtest/gtest.h>

#include "platform/data/date_time.h"

namespace app {
namespace {

TTaxRates Rates(int year, int month, int day) {
  platform::TDateTime date = 0;
  platform::TryEncodeDate(year, month, day, date);
  return TaxRatesOn(date);
}

const TTaxRates kEight = Rates(2018, 4, 1);
const TTaxRates kTen = Rates(2021, 4, 1);

TEST(StandardTaxComputationTest, RatiosAndTheirThresholds) {
  struct Case {
    const char* name;
    TTaxBaseItems items;
    double x, y;
    bool full, adjusts;
  };
  // (1) is given tax-free here through a factor-1.08 segment: 1,080 gives (1b) 1,000.
  const Case cases[] = {
      // X = 94,996 / 100,000: four decimals show 0.9500, the exact ratio is below 95 %.
      {"X 0.94996", {.Exempt = 5004, .Taxable = 102596}, 0.9500, 0, false, false},
      {"X 0.95", {.Exempt = 5000, .Taxable = 102600}, 0.9500, 0, true, false},
      {"X 0.94994", {.Exempt = 5006, .Taxable = 102594}, 0.9499, 0, false, false},
      // Y of exactly 5 % keeps Z out; 5.01 % lets it in.
      {"Y 0.0500", {.Exempt = 95000, .SpecifiedUse = 5000}, 0, 0.0500, false, false},
      {"Y 0.0501", {.Exempt = 94990, .SpecifiedUse = 5010}, 0, 0.0501, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TStandardTaxResult r = ComputeStandard({{kEight, c.items}}, TDeductionMethod::Proportional);
    EXPECT_DOUBLE_EQ(r.X, c.x);
    EXPECT_DOUBLE_EQ(r.Y, c.y);
    EXPECT_EQ(r.FullDeduction, c.full);
    EXPECT_EQ(r.SpecificIncomeAdjusts, c.adjusts);
    EXPECT_DOUBLE_EQ(r.XApplied, c.full ? 1.0 : c.x);
  }
}

TEST(StandardTaxComputationTest, NoFullDeductionAboveFiveHundredMillionAYear) {
  // 99 % taxable, but 540 million of taxable sales a year.
  TTaxBaseItems items{.Exempt = 5000000, .Taxable = 583200000};
  EXPECT_FALSE(ComputeStandard({{kEight, items}}, TDeductionMethod::Proportional).FullDeduction);
  // The same sales in a half year scale to twice as much; 270 million a year passes.
  items.Taxable = 291600000;
  EXPECT_TRUE(ComputeStandard({{kEight, items}}, TDeductionMethod::Proportional, 12).FullDeduction);
  EXPECT_FALSE(ComputeStandard({{kEight, items}}, TDeductionMethod::Proportional, 6).FullDeduction);
}

TEST(StandardTaxComputationTest, LineRounding) {
  // (1) of 10,800,000 in the 8 % period.
  TStandardTaxResult r = ComputeStandard({{kEight, {.Taxable = 10800000}}}, TDeductionMethod::Proportional);
  EXPECT_EQ(r.TaxableNet, 10000000);
  EXPECT_EQ(r.Lines.B, 10000000);
  EXPECT_EQ(r.Lines.L1, 630000);
  // (1) ÷ F of 1,234,567.89 keeps whole thousands.
  r = ComputeStandard({{kEight, {.Taxable = 1333333}}}, TDeductionMethod::Proportional);
  EXPECT_EQ(r.Lines.B, 1234000);
  // ① 123,456 with nothing to deduct: ⑥ 123,400, ⑦ T(123,400 × 17 ÷ 63 ÷ 100) × 100.
  TTaxRates rates = kEight;
  rates.NationalTaxRate = 0.123456;
  r = ComputeStandard({{rates, {.Exempt = 1, .Taxable = 1080000}}}, TDeductionMethod::Proportional);
  EXPECT_EQ(r.Lines.L1, 123456);
  EXPECT_EQ(r.Lines.L6, 123400);
  EXPECT_EQ(r.Lines.L7, 33200);
  // A refund cuts toward zero, exact hundreds staying whole.
  r = ComputeStandard({{kEight, {.Taxable = 1080000, .Purchases = 5400000}}}, TDeductionMethod::Proportional);
  EXPECT_EQ(r.Lines.L5, 315000);
  EXPECT_EQ(r.Lines.L6, -252000);
  EXPECT_EQ(r.Lines.L7, -68000);
}

TEST(StandardTaxComputationTest, EmptyBooksGiveZeros) {
  const TStandardTaxResult r = ComputeStandard({}, TDeductionMethod::Individual);
  EXPECT_EQ(r.X, 0);
  EXPECT_EQ(r.Y, 0);
  EXPECT_EQ(r.Z, 0);
  EXPECT_EQ(r.Lines.L8, 0);
}

TEST(StandardTaxComputationTest, BothMethodsOnTheBooks) {
  // The base items of the books T1, T2 (an 8 % year) and T3 (a 10 % year).
  const TTaxBaseItems t1{400000000, 21600000, 0, 10800000, 50000000, 54000000, 3240000};
  TTaxBaseItems t2 = t1;
  t2.UnspecifiedUse = 10000000;
  const TTaxBaseItems t3{.Exempt = 500000, .Taxable = 22000000, .Purchases = 11000000};
  struct Case {
    const char* name;
    TTaxSegment segment;
    TDeductionMethod method;
    double x, y, z;
    TaxYen l1, l2, l3, l4, l5, l6, l7, l8;
  };
  const auto A = TDeductionMethod::Proportional;
  const auto B = TDeductionMethod::Individual;
  const Case cases[] = {
      {"T1 A", {kEight, t1}, A, 0.0476, 0.1265, 0.1064, 1260000, 158936, 29988, 13720, 115228, 1144700, 308800, 1453500},
      {"T1 B", {kEight, t1}, B, 0.0476, 0.1265, 0.1064, 1260000, 338940, 29988, 32872, 276080, 983900, 265400, 1249300},
      // Y at or below 5 %: no specified-use part and no adjustment.
      {"T2 A", {kEight, t2}, A, 0.0476, 0.0472, 0.0233, 1260000, 158936, 0, 0, 158936, 1101000, 297000, 1398000},
      {"T2 B", {kEight, t2}, B, 0.0476, 0.0472, 0.0233, 1260000, 338940, 0, 0, 338940, 921000, 248500, 1169500},
      {"T3 B", {kTen, t3}, B, 0.9756, 0, 0, 1560000, 780000, 0, 0, 780000, 780000, 220000, 1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TStandardTaxResult r = ComputeStandard({c.segment}, c.method);
    EXPECT_DOUBLE_EQ(r.X, c.x);
    EXPECT_DOUBLE_EQ(r.Y, c.y);
    EXPECT_DOUBLE_EQ(r.Z, c.z);
    const TStandardTaxLines& l = r.Lines;
    EXPECT_EQ(l.L1, c.l1);
    EXPECT_EQ(l.L2, c.l2);
    EXPECT_EQ(l.L3, c.l3);
    EXPECT_EQ(l.L4, c.l4);
    EXPECT_EQ(l.L5, c.l5);
    EXPECT_EQ(l.L6, c.l6);
    EXPECT_EQ(l.L7, c.l7);
    EXPECT_EQ(l.L8, c.l8);
  }
  const TStandardTaxResult t1b = ComputeStandard({{kEight, t1}}, B);
  EXPECT_EQ(t1b.TaxableNet, 20000000);
  EXPECT_EQ(t1b.Lines.L2a, 149940);
  EXPECT_EQ(t1b.Lines.L2b, 189000);
  EXPECT_EQ(ComputeStandard({{kTen, t3}}, B).Lines.B, 20000000);
}

TEST(StandardTaxComputationTest, SegmentsAtTheirOwnRatesAddUp) {
  // Half a year at 8 %, half at 10 %: each segment's lines at its rates.
  const TTaxSegment eight{kEight, {.Exempt = 100000, .Taxable = 10800000, .Purchases = 5400000}};
  const TTaxSegment ten{kTen, {.Exempt = 100000, .Taxable = 11000000, .Purchases = 5500000}};
  const TStandardTaxResult r = ComputeStandard({ten, eight}, TDeductionMethod::Proportional);
  ASSERT_EQ(r.Segments.size(), 2u);
  EXPECT_DOUBLE_EQ(r.Segments[0].Rates.TaxFactor, 1.08);  // ordered by factor
  EXPECT_EQ(r.TaxableNet, 20000000);
  EXPECT_TRUE(r.FullDeduction);  // 20,000,000 / 20,200,000
  EXPECT_EQ(r.Segments[0].Lines.L1, 630000);
  EXPECT_EQ(r.Segments[0].Lines.L5, 315000);
  EXPECT_EQ(r.Segments[1].Lines.L1, 780000);
  EXPECT_EQ(r.Segments[1].Lines.L5, 390000);
  EXPECT_EQ(r.Segments[0].Lines.L7, 85000);   // 315,000 × 17 / 63
  EXPECT_EQ(r.Segments[1].Lines.L7, 110000);  // 390,000 × 22 / 78
  EXPECT_EQ(r.Lines.L6, 315000 + 390000);
  EXPECT_EQ(r.Lines.L8, 315000 + 390000 + 85000 + 110000);
}

}  // namespace
}  // namespace app
