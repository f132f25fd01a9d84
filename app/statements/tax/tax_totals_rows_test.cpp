// The tax screens' builders over journal lines given directly: how a side
// is classed, signed and taxed, and what each scratch table receives.

#include "app/statements/tax/tax_totals_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/data/date_time.h"

namespace app {
namespace {

using platform::kCurrencyScale;

platform::TDateTime Day(int year, int month, int day) {
  platform::TDateTime date = 0;
  platform::TryEncodeDate(year, month, day, date);
  return date;
}

// A line from the expense account "50" (FlgC 0) to the income account "40" (FlgC 1).
TTaxJournalLine Line(platform::TDateTime date, TaxYen yen, std::optional<int> debit_class,
                     std::optional<int> credit_class, int debit_side = 0, int credit_side = 1) {
  TTaxJournalLine line;
  line.SNo = 12;
  line.Sub_No = 3;
  line.hizuke = date;
  line.Lcode = Cp932String("50");
  line.Rcode = Cp932String("40");
  line.Lkingaku = line.Rkingaku = yen * kCurrencyScale;
  line.LflgS = debit_class;
  line.RflgS = credit_class;
  line.LC = debit_side;
  line.RC = credit_side;
  line.LF = line.RF = 1;
  line.Lkamoku = Cp932String::FromUtf8("消 耗 品 費");
  line.Rkamoku = Cp932String::FromUtf8("売上");
  line.tekiyou1 = Cp932String("a");
  line.tekiyou2 = Cp932String("b");
  return line;
}

const TTaxChart kChart = {{"50", {1, 0, 1}}, {"40", {1, 1, 1}}};
const platform::TDateTime kEightDay = Day(2018, 6, 1);
const platform::TDateTime kTenDay = Day(2020, 6, 1);

TaxYen Yen(TCurrency amount) { return amount / kCurrencyScale; }

TEST(TaxTotalsRowsTest, AccountTotalsByClassAndSide) {
  struct Case {
    const char* name;
    std::optional<int> tax_class;
    int debit_side, credit_side;
    TaxYen debit_kin, credit_kin;  // kin of the rows of "50" and "40"
    int column;                    // the class column that moves with kin, -1 none
  };
  const Case cases[] = {
      {"class 1, own sides", 1, 0, 1, 1000, 1000, 1},
      {"class 3, other sides", 3, 1, 0, -1000, -1000, 3},
      {"no class counts as 6", std::nullopt, 0, 1, 1000, 1000, 6},
      {"class 11", 11, 0, 1, 1000, 1000, 11},
      {"class 12", 12, 0, 1, 1000, 1000, 12},
      {"class 13: kin only", 13, 0, 1, 1000, 1000, -1},
      {"class 14: kin only", 14, 0, 1, 1000, 1000, -1},
      {"another FlgC adds nothing", 1, 2, 2, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TStandardTotals t =
        BuildStandardTotals({Line(kEightDay, 1000, c.tax_class, c.tax_class, c.debit_side, c.credit_side)}, kChart);
    ASSERT_EQ(t.Accounts.size(), 2u);
    const TTaxAccountRow& income = t.Accounts[0];  // "40" sorts first
    const TTaxAccountRow& spending = t.Accounts[1];
    EXPECT_EQ(spending.kamoku, Cp932String::FromUtf8("消耗品費"));
    EXPECT_EQ(spending.kubun, c.tax_class.value_or(6));
    EXPECT_FALSE(income.kubun);
    EXPECT_EQ(Yen(spending.kin), c.debit_kin);
    EXPECT_EQ(Yen(income.kin), c.credit_kin);
    for (int column = 0; column < 14; ++column) {
      EXPECT_EQ(Yen(spending.kins[column]), column == c.column ? c.debit_kin : 0) << column;
      EXPECT_EQ(Yen(income.kins[column]), column == c.column ? c.credit_kin : 0) << column;
    }
    // Sides without a class are not listed, nor taxed.
    EXPECT_EQ(t.Sides.size(), c.tax_class ? 2u : 0u);
  }
}

TEST(TaxTotalsRowsTest, AccountsTheChartLeavesOutGetNoTotalsRow) {
  TTaxChart chart = kChart;
  chart["50"].FlgB = 0;
  const TStandardTotals t = BuildStandardTotals({Line(kEightDay, 1080, 1, 1)}, chart);
  ASSERT_EQ(t.Accounts.size(), 1u);
  EXPECT_EQ(t.Accounts[0].code, Cp932String("40"));
  // Its sides are still listed and taxed.
  EXPECT_EQ(t.Sides.size(), 2u);
  EXPECT_EQ(t.Entries.size(), 2u);
}

TEST(TaxTotalsRowsTest, ContainedTax) {
  EXPECT_EQ(ContainedTax(1080, 1.08), 80);
  EXPECT_EQ(ContainedTax(-1080, 1.08), -80);
  EXPECT_EQ(ContainedTax(1100, 1.10), 100);
  EXPECT_EQ(ContainedTax(1050, 1.05), 50);
  EXPECT_EQ(ContainedTax(1000, 1.08), 74);      // 74.07 cut
  EXPECT_EQ(ContainedTax(1000, 1.08, 5), 74);   // rounding: 74.57
  EXPECT_EQ(ContainedTax(1000, 1.08, 9), 74);   // up: 74.97
  EXPECT_EQ(ContainedTax(1007, 1.08, 9), 75);   // 74.59 + 0.9
}

TEST(TaxTotalsRowsTest, TaxableEntriesEachAtTheirOwnRate) {
  const TStandardTotals t = BuildStandardTotals(
      {Line(kEightDay, 1080, 1, 1), Line(kTenDay, 1100, 2, 0), Line(kTenDay, 1080, 11, 1)}, kChart);
  ASSERT_EQ(t.Entries.size(), 5u);
  // 8 %: purchase 1,080 → input tax 80; sale → output tax 80.
  EXPECT_EQ(Yen(t.Entries[0].kin2), 1080);
  EXPECT_EQ(Yen(t.Entries[0].kin3), 80);
  EXPECT_EQ(Yen(t.Entries[1].kin4), 80);
  // Class 2 carries only its tax, at 10 %; the class-0 credit side is not listed.
  EXPECT_EQ(Yen(t.Entries[2].kin2), 0);
  EXPECT_EQ(Yen(t.Entries[2].kin3), 100);
  // Class 11 in the 10 % era counts at the former 8 %, and the other side
  // of its line keeps its own 10 %.
  EXPECT_EQ(Yen(t.Entries[3].kin5), 1080);
  EXPECT_EQ(Yen(t.Entries[3].kin3), 80);
  EXPECT_EQ(Yen(t.Entries[4].kin2), 1080);
  EXPECT_EQ(Yen(t.Entries[4].kin4), 98);
}

TEST(TaxTotalsRowsTest, SideListNumbersAndFactors) {
  TTaxJournalLine second = Line(kTenDay, 500, 0, 11);
  second.Sub_No = 4;
  const TStandardTotals t = BuildStandardTotals({Line(kEightDay, 1080, 1, 1), second}, kChart);
  ASSERT_EQ(t.Sides.size(), 4u);
  EXPECT_EQ(t.Sides[0].denpyoNo, Cp932String("00012-03"));
  EXPECT_EQ(t.Sides[2].denpyoNo, Cp932String("00012-04"));
  EXPECT_EQ(t.Sides[3].SNo, 4);
  EXPECT_FALSE(t.Sides[0].zeikubun);  // debit rows carry no factor
  EXPECT_DOUBLE_EQ(*t.Sides[1].zeikubun, 1.08);
  EXPECT_DOUBLE_EQ(*t.Sides[3].zeikubun, 1.08);  // class 11 in the 10 % era
  EXPECT_EQ(t.Sides[1].tekiyo, Cp932String("a b"));
}

TEST(TaxTotalsRowsTest, SegmentsSplitByTheRateOfEachLine) {
  // A year across 2019-10-01, with a former-rate sale after it.
  const TStandardTotals t = BuildStandardTotals(
      {Line(Day(2019, 9, 30), 1080, 1, 1), Line(Day(2019, 10, 1), 1100, 1, 1), Line(Day(2019, 11, 1), 2160, 0, 11)},
      kChart);
  ASSERT_EQ(t.Segments.size(), 2u);
  EXPECT_DOUBLE_EQ(t.Segments[0].Rates.TaxFactor, 1.08);
  EXPECT_EQ(t.Segments[0].Items.Taxable, 1080 + 2160);
  EXPECT_EQ(t.Segments[0].Items.Purchases, 1080);
  EXPECT_EQ(t.Segments[0].Items.Exempt, 0);
  EXPECT_DOUBLE_EQ(t.Segments[1].Rates.TaxFactor, 1.10);
  EXPECT_EQ(t.Segments[1].Items.Taxable, 1100);
  EXPECT_EQ(t.Segments[1].Items.Purchases, 1100);
}

TEST(TaxTotalsRowsTest, SimplifiedTotals) {
  TTaxJournalLine debit3 = Line(kEightDay, 300, std::nullopt, 3);
  debit3.Lcode = Cp932String("40");  // a debit on the income account lowers it
  debit3.LC = 1;
  debit3.LflgS = 3;
  debit3.RflgS = std::nullopt;
  TTaxJournalLine unclassed = Line(kEightDay, 700, std::nullopt, std::nullopt);
  TTaxJournalLine former = Line(kEightDay, 900, std::nullopt, 11);
  former.Rcode = Cp932String("41");
  const TSimpleTotals t = BuildSimpleTotals({Line(kEightDay, 1080, 0, 3), debit3, unclassed, former});
  ASSERT_EQ(t.Accounts.size(), 3u);  // "40", "41" (class 11: the row only), "50"
  EXPECT_EQ(Yen(t.Accounts[0].kins[3]), 1080 - 300);
  for (TCurrency kin : t.Accounts[1].kins) EXPECT_EQ(kin, 0);
  EXPECT_EQ(Yen(t.Accounts[2].kins[0]), 1080);
  // Every side of an account with a default class is listed, classed or not.
  ASSERT_EQ(t.Sides.size(), 8u);
  EXPECT_EQ(t.Sides[4].FlgS, Cp932String());
  EXPECT_EQ(Yen(t.Sides[1].kin), 1080);
  EXPECT_EQ(Yen(t.Sides[2].kin), -300);
  EXPECT_EQ(t.Sides[0].tekiyo, Cp932String("a"));
}

TEST(TaxTotalsRowsTest, SimplifiedSummaryAtEachLinesRate) {
  const TSimpleTotals t = BuildSimpleTotals({Line(Day(2019, 9, 1), 1080, std::nullopt, 1),
                                             Line(Day(2019, 10, 1), 1100, std::nullopt, 1),
                                             Line(kEightDay, 5400000, std::nullopt, 5)});
  EXPECT_EQ(Yen(t.Classes[1].Included), 2180);
  EXPECT_NEAR(t.Classes[1].Net, 2000, 1e-6);
  EXPECT_NEAR(t.Classes[1].Base, 200, 1e-6);
  EXPECT_NEAR(t.Classes[1].Tax, 8 + 10, 1e-6);
  EXPECT_NEAR(t.Classes[5].Net, 5000000, 1e-6);
  EXPECT_NEAR(t.Classes[5].Base, 2500000, 1e-6);
  EXPECT_NEAR(t.Classes[5].Tax, 200000, 1e-6);
}

TEST(TaxTotalsRowsTest, SimplifiedClassTexts) {
  const char* const expected[] = {"", "仕入率90％", "仕入率80％", "仕入率70％", "仕入率60％", "仕入率50％", "仕入率40％"};
  for (int i = 0; i <= 6; ++i)
    EXPECT_EQ(SimpleClassText(Cp932String(std::to_string(i))), Cp932String::FromUtf8(expected[i])) << i;
  EXPECT_EQ(SimpleClassText(Cp932String()), Cp932String());
  EXPECT_EQ(SimpleClassText(Cp932String("11")), Cp932String());
}

}  // namespace
}  // namespace app
