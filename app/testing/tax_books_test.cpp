// The consumption-tax books as the tax screens find them: each built into
// fresh folders, its fiscal year totalled for department 1, and the work
// journal read through the tax screens' join (each side signed by its
// account's side, summed by class).

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "app/program/program.h"
#include "app/program/tax_rates.h"
#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app::testing {
namespace {

using platform::Cp932String;

constexpr char kTaxSides[] =
    "Select denpyou1.Lkingaku, denpyou1.Rkingaku, LflgS, RflgS, K1.FlgC as LC, K2.FlgC as RC From denpyou1"
    " Left join kamoku As K1 On denpyou1.Lcode=k1.code"
    " Left join kamoku As K2 On denpyou1.Rcode=k2.code"
    " where FlgT>0 and denpyou1.hizuke>= :PM1 and denpyou1.hizuke<= :PM2";

platform::TDateTime Day(const std::string& text) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2)),
                          value);
  return value;
}

// Signed class totals by (account side, class): a side adds on its
// account's own side and subtracts on the other; sides without a class are
// left out.
using TClassTotals = std::map<std::pair<int, int>, Yen>;

TClassTotals ClassTotals(const std::string& from, const std::string& to) {
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL(Cp932String::FromUtf8(kTaxSides).bytes());
  query.ParamByName("PM1").SetAsDate(Day(from));
  query.ParamByName("PM2").SetAsDate(Day(to));
  query.Open();
  TClassTotals totals;
  for (query.First(); !query.Eof(); query.Next()) {
    for (const auto& [amount, tax_class, side, own] :
         {std::tuple("Lkingaku", "LflgS", "LC", 0), std::tuple("Rkingaku", "RflgS", "RC", 1)}) {
      if (query.FieldByName(tax_class)->IsNull()) continue;
      const int flgc = query.FieldByName(side)->AsInteger();
      const Yen yen = query.FieldByName(amount)->AsCurrency() / platform::kCurrencyScale;
      totals[{flgc, query.FieldByName(tax_class)->AsInteger()}] += flgc == own ? yen : -yen;
    }
  }
  query.Close();
  return totals;
}

// `残高合計` of a work-chart row.
Yen WorkBalance(const char* code) {
  kura::TKuraTable chart;
  chart.SetSessionName("BBB");
  chart.SetDatabaseName("WWW");
  chart.SetTableName("kamoku");
  chart.Open();
  Yen balance = -1;
  if (chart.FindKey({platform::TVariant(Cp932String(code))}))
    balance = chart.FieldByName(Cp932String::FromUtf8("残高合計").bytes())->AsCurrency() / platform::kCurrencyScale;
  chart.Close();
  return balance;
}

TEST(TaxBooksTest, EachBookGivesItsClassTotals) {
  constexpr int kIncome = 1, kSpending = 0;
  const struct {
    const char* name;
    TBookName book;
    const char* from;
    const char* to;
    int method;
    double factor;  // in force on the first day
    Yen balance_sheet;  // the balance sheet's debit total = its credit total
    TClassTotals totals;
  } cases[] = {
      {"T1",
       TBookName::T1,
       "2018-04-01",
       "2019-03-31",
       0,
       1.08,
       425160000,
       {{{kIncome, 0}, 400000000},
        {{kIncome, 1}, 21600000},
        {{kIncome, 3}, 10800000},
        {{kIncome, 4}, 50000000},
        {{kSpending, 0}, 100000000},
        {{kSpending, 1}, 54000000},
        {{kSpending, 2}, 3240000}}},
      {"T2",
       TBookName::T2,
       "2018-04-01",
       "2019-03-31",
       0,
       1.08,
       385160000,
       {{{kIncome, 0}, 400000000},
        {{kIncome, 1}, 21600000},
        {{kIncome, 3}, 10800000},
        {{kIncome, 4}, 10000000},
        {{kSpending, 0}, 100000000},
        {{kSpending, 1}, 54000000},
        {{kSpending, 2}, 3240000}}},
      {"T3",
       TBookName::T3,
       "2021-04-01",
       "2022-03-31",
       0,
       1.10,
       21500000,
       {{{kIncome, 0}, 500000}, {{kIncome, 1}, 22000000}, {{kSpending, 1}, 11000000}}},
      {"S1",
       TBookName::S1,
       "2018-04-01",
       "2019-03-31",
       1,
       1.08,
       19480000,
       {{{kIncome, 0}, 3000000}, {{kIncome, 1}, 1080000}, {{kIncome, 5}, 5400000}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::testing::TempFolder folder;
    platform::testing::ScriptedMessageBoxes boxes;
    platform::testing::CountingBusyCursor cursor;
    TFixtureBooks books(folder.path(), c.book);
    EXPECT_EQ(books.Program().Tax().TaxMethod, c.method);
    ASSERT_TRUE(books.RunPeriod({1, c.from, c.to, 0, 0}));
    EXPECT_EQ(ClassTotals(c.from, c.to), c.totals);
    EXPECT_DOUBLE_EQ(TaxRatesOn(Day(c.from)).TaxFactor, c.factor);
    // Every voucher balances: the year's balance sheet does too.
    EXPECT_EQ(WorkBalance("19999"), c.balance_sheet);
    EXPECT_EQ(WorkBalance("39999"), c.balance_sheet);
    EXPECT_TRUE(boxes.texts().empty());
  }
}

// The specific-income ratio Y of the standard method from a book's base
// items, to four decimals: T1 above 5 %, T2 below it.
TEST(TaxBooksTest, TheSpecificIncomeRatioOfT1AndT2) {
  const struct {
    TBookName book;
    double ratio;
  } cases[] = {{TBookName::T1, 0.1265}, {TBookName::T2, 0.0472}};
  for (const auto& c : cases) {
    platform::testing::TempFolder folder;
    platform::testing::ScriptedMessageBoxes boxes;
    platform::testing::CountingBusyCursor cursor;
    TFixtureBooks books(folder.path(), c.book);
    ASSERT_TRUE(books.RunPeriod({1, "2018-04-01", "2019-03-31", 0, 0}));
    TClassTotals totals = ClassTotals("2018-04-01", "2019-03-31");
    const double item0 = static_cast<double>(totals[{1, 0}]);
    const double item1b = std::trunc(static_cast<double>(totals[{1, 1}]) / 1.08 + 0.0001);
    const double specific = static_cast<double>(totals[{1, 2}] + totals[{1, 3}] + totals[{1, 4}]);
    EXPECT_NEAR(specific / (item0 + item1b + specific), c.ratio, 0.00005);
  }
}

}  // namespace
}  // namespace app::testing
