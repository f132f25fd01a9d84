/*
 * Checks the fund totals end to end: a test writes a book, runs the account totals and then the
 * fund totals on it, and compares the fund lines read back from the work table. Rows are keyed by
 * side and code, with receipts under "1/" and payments under "0/". Fixed figures cover each
 * routing rule, and two wider checks go beyond them: the amounts reported as unrouted must explain
 * the gap between the two sides, and routing the counted pairs must give the same result as
 * reading the journal. The fixture's two calculators live through a whole test, so repeated runs
 * also show that nothing adds up from one run to the next.
 */
#include "app/totals/calc2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program/data_module.h"
#include "app/testing/books.h"
#include "app/totals/calc1.h"
#include "app/totals/testing/fund_routing_book.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::Cell;
using testing::FundJournalLine;
using testing::ReadWorkFundLines;
using testing::RoutingBook;
using testing::TBook;
using testing::TBookAccount;
using testing::TBookFundLine;
using testing::TBookLine;
using testing::TWorkRow;
using testing::Yen;

// An empty cell, which is not the same as 0: a line nothing was booked to stays empty until CalcC
// fills it.
constexpr Cell kNoAmount = std::nullopt;

// One expected cell. An empty code after the slash, as in "1/", is the total line of that side.
struct TFundCell {
  const char* line;  // "side/code"
  const char* column;
  Cell value;
};

// The ASSERT leaves only this helper: when a line is missing, the remaining cells go unchecked,
// but the calling test carries on.
void ExpectFundCells(const std::map<std::string, TWorkRow>& rows, const std::vector<TFundCell>& cells) {
  for (const TFundCell& cell : cells) {
    SCOPED_TRACE(std::string(cell.line) + " " + cell.column);
    ASSERT_TRUE(rows.count(cell.line));
    EXPECT_EQ(rows.at(cell.line)[cell.column], cell.value);
  }
}

class Calc2Test : public testing::TotalsFolderTest {
 protected:
  // Both totals as the period dialogs run them, for department 1.
  void Run(const std::string& from, const std::string& to, TVoucherModes modes = {}) {
    // Counting always starts on 2024-04-01 here, so whatever lies between that day and `from`
    // shows up in the 前残高 column.
    calc1_.CalcA(Date("2024-04-01"), Date(from), Date(to), 1, modes);
    // FundPairs is taken after the account run above, with the same dates and modes, so the pairs
    // fit this run and are used unless a side finds no fund line.
    calc2_.CalcA(Date("2024-04-01"), Date(from), Date(to), modes, calc1_.FundPairs());
  }

  TCalc1 calc1_{DM()};
  TCalc2 calc2_{DM()};
};

TEST_F(Calc2Test, BookAFundStatement) {
  Write(testing::BookA());
  Run("2024-04-01", "2024-06-30");
  const std::map<std::string, TWorkRow> rows = ReadWorkFundLines();
  // The statement must balance. Funds carried out are 2,500,000 + 3,100,000 - 1,370,000 =
  // 4,230,000; receipts are 3,000,000 + 2,500,000 = 5,500,000, and payments 1,200,000 + 70,000 +
  // 4,230,000 come to the same.
  ExpectFundCells(rows, {{"1/40100", "貸方", 3000000},
                     {"1/40100", "残高合計", 3000000},
                     {"0/50100", "借方", 1200000},
                     {"0/50100", "残高合計", 1200000},
                     {"0/50210", "借方", 70000},
                     {"0/50210", "残高合計", 70000},
                     {"1/#1020", "前残高", 2500000},
                     {"1/#1020", "残高合計", 2500000},
                     {"0/#0020", "前残高", 2500000},
                     {"0/#0020", "借方", 3100000},
                     {"0/#0020", "貸方", 1370000},
                     {"0/#0020", "残高合計", 4230000},
                     {"1/", "残高合計", 5500000},
                     {"0/", "残高合計", 5500000}});
  EXPECT_TRUE(calc2_.Unrouted().empty());
}

TEST_F(Calc2Test, VoucherModesAndThePeriodFollowTheAccountTotals) {
  Write(testing::BookA());
  // The 5,000 of adjusting vouchers explains the first two cases. Left out, 50210 falls from
  // 70,000 to 65,000 and the carried funds rise to 4,235,000; taken alone, the ordinary 65,000
  // moves to 前残高 and the closing balance stays at 4,230,000. From May, #0020 opens at 2,500,000 +
  // 3,000,000 - 1,200,000 = 4,300,000.
  const struct {
    const char* name;
    TVoucherModes modes;
    const char* from;
    std::vector<TFundCell> cells;
  } cases[] = {
      {"without adjusting vouchers", {1, 0, 0}, "2024-04-01", {{"0/50210", "借方", 65000}, {"0/#0020", "残高合計", 4235000}}},
      {"adjusting vouchers only",
       {2, 0, 0},
       "2024-04-01",
       {{"0/50210", "前残高", 65000}, {"0/50210", "借方", 5000}, {"1/40100", "前残高", 3000000},
        {"1/40100", "貸方", kNoAmount}, {"0/#0020", "残高合計", 4230000}}},
      {"from May: April before the period",
       {0, 0, 0},
       "2024-05-01",
       {{"1/40100", "前残高", 3000000}, {"1/40100", "貸方", kNoAmount}, {"0/50100", "前残高", 1200000},
        {"0/#0020", "前残高", 4300000}, {"0/#0020", "残高合計", 4230000}}},
  };
  // The book is written once; each pass only recalculates, so a total left over from the previous
  // mode would show here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.from, "2024-06-30", c.modes);
    ExpectFundCells(ReadWorkFundLines(), c.cells);
  }
}

// A small chart with every kind of routing: fund accounts (`FlgG` 1) with

TEST_F(Calc2Test, RoutingOfEachKindOfLine) {
  // The chart opens with 800,000 of funds, so paying 30,000 leaves 770,000, while a transfer of
  // 40,000 between fund accounts shows on both sides of #0020 and leaves 800,000. An amount on the
  // side opposite to its line's own counts as negative: a credit of 70,000 on the payments line
  // -0011 gives -70,000, and a debit of 20,000 on the receipts line -1011 gives -20,000.
  TBook book = RoutingBook();
  const struct {
    const char* name;
    TBookLine line;
    std::vector<TFundCell> cells;
    // Cases that give no number therefore also assert that no side was reported, including the one
    // whose account is not in the chart.
    int unrouted = 0;
  } cases[] = {
      {"expense paid from cash: only its payments line, the cash through #0020",
       FundJournalLine(1, "2024-05-10", "50100", "10110", 30000),
       {{"0/50100", "借方", 30000}, {"0/#0020", "貸方", 30000}, {"0/#0020", "残高合計", 770000},
        {"1/40100", "貸方", kNoAmount}}},
      {"income into a deposit", FundJournalLine(1, "2024-05-10", "10120", "40100", 50000),
       {{"1/40100", "貸方", 50000}, {"0/#0020", "借方", 50000}, {"0/50100", "借方", kNoAmount}}},
      {"transfer between two FlgH 10 accounts: skipped", FundJournalLine(1, "2024-05-10", "10110", "10120", 40000),
       {{"0/#0020", "借方", 40000}, {"0/#0020", "貸方", 40000}, {"0/#0020", "残高合計", 800000}}},
      {"accrual against FlgH 13: payments line and -0011 negative", FundJournalLine(1, "2024-05-10", "50100", "20100", 70000),
       {{"0/50100", "借方", 70000}, {"0/-0011", "貸方", 70000}, {"0/-0011", "残高", -70000}}},
      {"equal sides without funds: skipped", FundJournalLine(1, "2024-05-10", "50300", "10400", 90000),
       {{"0/50100", "借方", kNoAmount}, {"0/-0011", "貸方", kNoAmount}, {"0/", "借方", kNoAmount}}},
      {"compound line with a fund line: counted", FundJournalLine(1, "2024-05-10", "50100", "10400", 60000, 0),
       {{"0/50100", "借方", 60000}}},
      {"receivable FlgH 11 debited: -1011", FundJournalLine(1, "2024-05-10", "10200", "40100", 20000),
       {{"1/-1011", "借方", 20000}, {"1/40100", "貸方", 20000}, {"1/-1011", "残高", -20000}}},
      {"missing -1020: the account's own line", FundJournalLine(1, "2024-05-10", "10300", "40100", 15000),
       {{"1/10300", "借方", 15000}, {"1/40100", "貸方", 15000}}},
      {"loan FlgH 25 into cash: the line with FlgH 25", FundJournalLine(1, "2024-05-10", "10110", "20300", 500000),
       {{"1/K0025", "貸方", 500000}, {"0/#0020", "借方", 500000}}},
      {"before the period: receipts add, payments subtract", FundJournalLine(1, "2024-04-10", "50100", "20100", 10000),
       {{"0/50100", "前残高", 10000}, {"0/-0011", "前残高", -10000}, {"0/-0011", "残高合計", -10000}}},
      {"no target: both sides unrouted, nothing booked", FundJournalLine(1, "2024-05-10", "10400", "20200", 33000),
       {{"0/", "借方", kNoAmount}, {"0/", "貸方", kNoAmount}, {"1/", "借方", kNoAmount}, {"1/", "貸方", kNoAmount},
        {"0/#0020", "借方", 0}},  // the carried funds are always added, here nothing
       2},
      {"no line with FlgH 27: unrouted", FundJournalLine(1, "2024-05-10", "10110", "20400", 44000),
       {{"1/K0025", "貸方", kNoAmount}, {"1/", "貸方", kNoAmount}, {"0/#0020", "借方", 44000}},
       1},
      {"cash paid for an expense without a fund line: unrouted, the cash through #0020",
       FundJournalLine(1, "2024-05-10", "50300", "10110", 70000),
       {{"0/50100", "借方", kNoAmount}, {"0/", "借方", kNoAmount}, {"0/#0020", "貸方", 70000}},
       1},
      {"cash received on an account without a fund line: unrouted",
       FundJournalLine(1, "2024-05-10", "10110", "30100", 25000),
       {{"1/40100", "貸方", kNoAmount}, {"1/", "貸方", kNoAmount}, {"0/#0020", "借方", 25000}},
       1},
      {"cash paid for an account the chart lacks: neither booked nor told",
       FundJournalLine(1, "2024-05-10", "99999", "10110", 5000), {{"0/", "借方", kNoAmount}, {"0/#0020", "貸方", 5000}}},
  };
  Write(book);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // WriteJournal adds to the rows already there, so without this delete the earlier cases would
    // be counted too.
    testing::RunSql("AAA", "DELETE FROM denpyou1");
    testing::WriteJournal({c.line});
    Run("2024-05-01", "2024-05-31");
    ExpectFundCells(ReadWorkFundLines(), c.cells);
    EXPECT_EQ(calc2_.Unrouted().size(), static_cast<std::size_t>(c.unrouted));
  }
}

TEST_F(Calc2Test, UnroutedSidesSayWhatWasSought) {
  TBook book = RoutingBook();
  book.lines = {FundJournalLine(7, "2024-05-10", "10400", "20200", 33000), FundJournalLine(8, "2024-05-11", "10110", "20400", 44000),
                FundJournalLine(9, "2024-05-12", "50300", "10110", 70000)};
  Write(book);
  Run("2024-05-01", "2024-05-31");
  // The comparison depends on order: journal order, with the debit side before the credit side of
  // a line. Voucher 7 loses both sides, vouchers 8 and 9 only the side facing cash. An account
  // sought by its own code has that code as target; 20400 is sought by `FlgH`, so its target is
  // empty and 27 is given instead.
  const std::vector<TUnroutedAmount> expected = {
      {7, 1, false, "10400", "10400", 0, 33000 * platform::kCurrencyScale},
      {7, 1, true, "20200", "20200", 0, 33000 * platform::kCurrencyScale},
      {8, 1, true, "20400", "", 27, 44000 * platform::kCurrencyScale},
      {9, 1, false, "50300", "50300", 0, 70000 * platform::kCurrencyScale},
  };
  EXPECT_EQ(calc2_.Unrouted(), expected);
}

// The routing book with every kind of line that moves funds, each routed
// while the chart has all its lines: a prepaid account (`FlgH` 12) paid and
// used up, an expense hidden from the prints (`FlgG` 999), a compound cash
// voucher.
TBook EveryKindOfFundMove() {
  TBook book = RoutingBook();
  TBookAccount prepaid;
  prepaid.code = prepaid.name = "10500";
  prepaid.FlgB = 1;
  prepaid.FlgC = 0;
  prepaid.FlgH = 12;
  TBookAccount hidden;
  hidden.code = hidden.name = "50400";
  hidden.FlgB = 2;
  hidden.FlgC = 0;
  hidden.FlgG = 999;
  book.accounts.push_back(prepaid);
  book.accounts.push_back(hidden);
  // `FlgA` 0 makes these posting lines, which the gap check takes off one at a time; a line with
  // another `FlgA` would be passed over there.
  auto payments = [](int sno, const char* code) {
    TBookFundLine line;
    line.SNo = sno;
    line.code = line.name = code;
    line.FlgA = 0;
    line.FlgB = 2;
    line.FlgC = 0;
    return line;
  };
  // Among the payments lines, above the side's total.
  book.fund_lines.push_back(payments(7, "10500"));
  book.fund_lines.push_back(payments(8, "-0020"));
  book.fund_lines.push_back(payments(9, "50400"));
  // The gap check first demands that nothing is unrouted, so a voucher added here on a new account
  // needs its fund line in the chart above. Voucher 11 balances only over its two lines: 70,000
  // against 65,000 + 5,000.
  book.lines = {
      FundJournalLine(1, "2024-05-10", "50100", "10110", 30000),   // paid in cash
      FundJournalLine(2, "2024-05-10", "10120", "40100", 50000),   // received into a deposit
      FundJournalLine(3, "2024-05-11", "50100", "20100", 3000),    // accrued (未払金)
      FundJournalLine(4, "2024-04-11", "50100", "20100", 7000),    // the same before the period
      FundJournalLine(5, "2024-05-12", "10200", "40100", 20000),   // receivable (未収入金)
      FundJournalLine(6, "2024-05-12", "10300", "40100", 15000),   // received in advance
      FundJournalLine(7, "2024-05-13", "10110", "20300", 500000),  // a loan by its link number
      FundJournalLine(8, "2024-05-14", "10500", "10110", 40000),   // prepaid (前払金)
      FundJournalLine(9, "2024-05-15", "50100", "10500", 25000),   // the prepaid used up
      FundJournalLine(10, "2024-05-16", "50400", "10110", 6000),   // an expense FlgG 999
      FundJournalLine(11, "2024-05-17", "50100", "10110", 70000, 65000),  // a compound cash voucher
      FundJournalLine(11, "2024-05-17", "", "20100", 0, 5000),
  };
  // Makes the last entry the second line of voucher 11. It goes by position, so a voucher appended
  // after that entry would be renumbered in its place.
  book.lines.back().Sub_No = 2;
  return book;
}

// Whatever fund line the chart lacks, the amounts told as booked nowhere
// are what the statement then lacks: its receipts total less its payments
// total equals the debit sides told less the credit sides told. `book`'s
// statement is whole with all its lines; each posting line is taken off in
// turn (off both sides and its link number) and put back.
class Calc2GapTest : public Calc2Test {
 protected:
  // Example: an expense of 30,000 paid in cash loses its payments line. The cash has still left
  // #0020, so payments total 30,000 less than receipts, and the debit side told is +30,000. A loan
  // of 500,000 without its receipts line gives -500,000 on both counts.
  void ExpectToldEqualsGap(const TBook& book, const std::string& from, const std::string& to) {
    auto gap = [] {
      const std::map<std::string, TWorkRow> rows = ReadWorkFundLines();
      return rows.at("1/")["残高合計"].value_or(0) - rows.at("0/")["残高合計"].value_or(0);
    };
    auto told = [this] {
      // Told amounts are held at the currency scale and the statement cells in yen, hence the
      // division.
      Yen sum = 0;
      for (const TUnroutedAmount& amount : calc2_.Unrouted())
        sum += (amount.credit ? -1 : 1) * amount.amount / platform::kCurrencyScale;
      return sum;
    };
    Write(book);
    Run(from, to);
    // The starting point must be whole, or a gap already there would be mixed with the one each
    // removal makes.
    ASSERT_EQ(gap(), 0);
    ASSERT_TRUE(calc2_.Unrouted().empty());
    int gaps = 0;
    for (const TBookFundLine& removed : book.fund_lines) {
      // Total lines and the carried-funds lines stay, because the gap is computed from the side
      // totals and these rest on the carried funds.
      if (removed.FlgA != 0 || removed.code.empty() || removed.code[0] == '#') continue;
      SCOPED_TRACE("without " + removed.code);
      const std::string sno = " WHERE SNo = " + std::to_string(removed.SNo);
      // The change is made in the chart `Mkamoku2`, and the next Run picks it up. `removed` comes
      // from the book in memory, so the old values are still at hand for putting the line back.
      testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgC = 9, FlgH = NULL" + sno);
      Run(from, to);
      EXPECT_EQ(told(), gap());
      if (gap() != 0) ++gaps;
      // A line without a link number gets NULL back, not 0.
      const std::string link = removed.FlgH ? std::to_string(*removed.FlgH) : "NULL";
      // Restored before the next pass, so that one line at a time is missing.
      testing::RunSql("AAA", "UPDATE Mkamoku2 SET FlgC = " + std::to_string(removed.FlgC) + ", FlgH = " + link + sno);
    }
    // Without this the loop could pass on nothing but 0 = 0.
    EXPECT_GT(gaps, 0);
  }
};

TEST_F(Calc2GapTest, TheAmountsToldAreTheFundStatementsGapOnEveryKindOfLine) {
  // The voucher of 11 April falls before this period, but the gap is read from 残高合計, which
  // includes the opening amounts, so it is checked as well.
  ExpectToldEqualsGap(EveryKindOfFundMove(), "2024-05-01", "2024-05-31");
}

TEST_F(Calc2GapTest, TheAmountsToldAreTheFundStatementsGapOnBookA) {
  ExpectToldEqualsGap(testing::BookA(), "2024-04-01", "2024-06-30");
}

TEST_F(Calc2Test, CarriedFundsSpecialTotalsAndRatio) {
  TBook book = RoutingBook();
  book.lines = {FundJournalLine(1, "2024-05-10", "10110", "40100", 300000), FundJournalLine(2, "2024-05-12", "50100", "10110", 100000)};
  Write(book);
  // The budget gives 差異 and the ratio something to work on: 差異 is budget less balance, 600,000 -
  // 100,000 = 500,000, and for T215, without a budget, 0 - 200,000.
  testing::RunSql("AAA", "UPDATE Mkamoku2 SET 予算 = 600000 WHERE code = '50100'");
  Run("2024-05-01", "2024-05-31");
  const std::map<std::string, TWorkRow> rows = ReadWorkFundLines();
  // #1020: 1,000,000 (FlgH 10) less 200,000 (FlgH 20).
  ExpectFundCells(rows, {{"1/#1020", "前残高", 800000},
                     {"1/#1020", "残高合計", 800000},
                     {"0/#0020", "前残高", 800000},
                     {"0/#0020", "残高合計", 1000000},
                     // FlgH 215: tuition (216) 300,000 less staff (213) 100,000.
                     {"0/T215", "残高合計", 200000},
                     {"0/T215", "差異", -200000},
                     {"0/50100", "差異", 500000}});
  // Compared exactly as doubles, so the expected value divides first and multiplies by 100
  // afterwards; another order could differ in the last bit.
  EXPECT_EQ(rows.at("0/50100").ratio, 100000.0 / 600000.0 * 100);
  EXPECT_EQ(rows.at("1/40100").ratio, std::nullopt);  // a zero budget gives none
}

TEST_F(Calc2Test, CalcCShowsZerosAndEmptiesLevelNine) {
  TBook book = RoutingBook();
  Write(book);
  Run("2024-05-01", "2024-05-31");
  calc2_.CalcC();
  const std::map<std::string, TWorkRow> rows = ReadWorkFundLines();
  // Two opposite effects: empty cells of a posting line become 0, budget columns included, while
  // the amounts of T215 are cleared.
  ExpectFundCells(rows, {{"1/40100", "借方", 0}, {"1/40100", "当初予算", 0}, {"0/T215", "残高合計", kNoAmount}});
}

// Every kind of routed line (the pseudo lines, `FlgH` 25, unequal sides)
// repeated over the year, some of them closing adjustments or unsettled, so
// that pairs gather several lines; or, `with_unrouted`, only lines with a
// side no fund line takes.
TBook RoutedYear(bool with_unrouted) {
  TBook book = RoutingBook();
  struct TKind {
    const char* debit;
    const char* credit;
    Yen left, right;
  };
  std::vector<TKind> kinds = {{"50100", "10110", 30000, -1}, {"10120", "40100", 50000, -1},
                              {"10110", "10120", 40000, -1}, {"50100", "20100", 70000, -1},
                              {"50300", "10400", 90000, -1}, {"50100", "10400", 60000, 0},
                              {"10200", "40100", 20000, -1}, {"10300", "40100", 15000, -1},
                              {"10110", "20300", 500000, -1}};
  if (with_unrouted) kinds = {{"10110", "20400", 44000, -1}};
  book.lines.clear();
  // The full year uses numbers 1 to 108 (9 kinds over 12 months). Starting at 1001 keeps the
  // unrouted vouchers apart when they are added to that same journal.
  int sno = with_unrouted ? 1000 : 0;
  // Months 13 to 15 are January to March 2025: 13 gives (13 - 1) % 12 + 1 = 1. Days run from 1 to
  // 17, valid in every month.
  for (int month = 4; month <= 15; ++month) {
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      const TKind& kind = kinds[i];
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", month > 12 ? 2025 : 2024, (month - 1) % 12 + 1,
                    static_cast<int>(1 + i * 2));
      // Adding the month makes each month's amount different, 30,004 in April and 30,015 in March,
      // so an amount put in the wrong period changes the sums.
      TBookLine line = FundJournalLine(++sno, date, kind.debit, kind.credit, kind.left + month, kind.right);
      // Nine kinds share no factor with 5 or 7, so over the year each kind gets each flag in some
      // month, and voucher 35 gets both.
      line.FlgU = sno % 5 == 0 ? 1 : 0;
      line.FlgV = sno % 7 == 0 ? 1 : 0;
      book.lines.push_back(line);
    }
  }
  return book;
}

// The fund totals route the lines the account totals counted, pair by
// pair; reading the work journal line by line must give the same fund
// lines and the same unrouted sides, under each mode and period.
TEST_F(Calc2Test, RoutingTheCountedPairsEqualsRoutingTheJournal) {
  const struct {
    const char* name;
    const char* from;
    TVoucherModes modes;
  } cases[] = {
      {"every voucher", "2024-04-01", {}},
      {"without adjustments", "2024-07-01", {1, 0}},
      {"adjustments only", "2024-10-01", {2, 0}},
      {"without unsettled vouchers", "2024-07-01", {0, 1}},
  };
  Write(RoutedYear(false));
  // The order matters: the second pass adds the unrouted vouchers to the journal and they stay
  // there, beside the routed ones.
  for (const bool with_unrouted : {false, true}) {
    if (with_unrouted) testing::WriteJournal(RoutedYear(true).lines);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (with_unrouted ? ", with unrouted sides" : ""));
      const platform::TDateTime start = Date("2024-04-01"), from = Date(c.from), to = Date("2025-03-31");
      calc1_.CalcA(start, from, to, 1, c.modes);
      int journal_reads = 0;
      // Moving through the journal table fires this event, so the count tells whether the journal
      // was read at all.
      calc2_.Denpyou1TB->AfterScroll = [&journal_reads](platform::TDataSet&) { ++journal_reads; };
      calc2_.CalcA(start, from, to, c.modes, calc1_.FundPairs());
      // Detached before the next run, since the handler refers to a counter that ends with this
      // pass of the loop.
      calc2_.Denpyou1TB->AfterScroll = nullptr;
      // Pairs alone suffice while every side has its line; one unrouted side forces a journal
      // read, because the report names voucher and line numbers.
      EXPECT_EQ(journal_reads > 0, with_unrouted);
      const auto from_pairs = ReadWorkFundLines();
      const auto unrouted_from_pairs = calc2_.Unrouted();
      // Makes sure the comparison below is between real figures and not two empty statements.
      EXPECT_NE(from_pairs.at("0/50100")["借方"].value_or(0), 0);
      EXPECT_EQ(unrouted_from_pairs.empty(), !with_unrouted);

      // The overload without pairs reads the journal; the account columns are still those of the
      // calc1_ run above, so only the source of the lines differs.
      calc2_.CalcA(start, from, to, c.modes);
      EXPECT_EQ(ReadWorkFundLines(), from_pairs);
      EXPECT_EQ(calc2_.Unrouted(), unrouted_from_pairs);
    }
  }
}

// Pairs counted for another period are not taken: the journal is read.
TEST_F(Calc2Test, PairsOfAnotherCountAreNotTaken) {
  Write(RoutedYear(false));
  const platform::TDateTime start = Date("2024-04-01");
  calc1_.CalcA(start, start, Date("2024-06-30"), 1, {});
  calc2_.CalcA(start, start, Date("2024-06-30"), {}, calc1_.FundPairs());
  const auto first_quarter = ReadWorkFundLines();
  // The account columns still come from the first-quarter run, but both whole-year runs use them
  // alike, so the comparison holds.
  calc2_.CalcA(start, start, Date("2025-03-31"), {});
  const auto whole_year = ReadWorkFundLines();
  // If the two ranges gave equal lines, the check below could not tell which source was used.
  ASSERT_NE(whole_year, first_quarter);

  // These pairs end in June while the range asked for ends in March, so taking them would give the
  // first-quarter figures.
  calc2_.CalcA(start, start, Date("2025-03-31"), {}, calc1_.FundPairs());
  EXPECT_EQ(ReadWorkFundLines(), whole_year);
}

}  // namespace
}  // namespace app
