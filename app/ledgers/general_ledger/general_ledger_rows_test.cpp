/*
 * Checks the ledger builder at two levels: through the scratch table it writes for a fixture book,
 * and through LedgerRows on lines made in memory. The table tests first run a period on the book,
 * which also sets the voucher modes, then build and read `WTBL2` back as text rows for comparison
 * with literal ones. A further check builds every posting account and holds the ledgers' sums and
 * closing balances against the work chart of the same period. The in-memory tests need no book and
 * cover numbering, blank fields, counter accounts, overflow and text cutting.
 */
#include "app/ledgers/general_ledger/general_ledger_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/totals_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::TBookName;
using testing::TBookPeriod;

constexpr TCurrency kLedgerYen = platform::kCurrencyScale;

// An empty field gives an empty text and a stored zero gives "0", so the expected rows tell a
// blank side of a voucher line from the 0 of a month or total row. The integer division drops any
// fraction of a yen.
std::string LedgerAmountText(const platform::TField* field) {
  if (field->IsNull()) return "";
  return std::to_string(field->AsCurrency() / kLedgerYen);
}

// The year is left out, so 2024-05-15 reads "05-15". An empty field and a value that does not
// decode both give an empty text.
std::string LedgerDateText(const platform::TField* field) {
  int y = 0, m = 0, d = 0;
  if (field->IsNull() || !platform::TryDecodeDate(field->AsDateTime(), y, m, d)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d", m, d);
  return text;
}

// Each row of `WTBL2` as "SNo|voucher|date|tekiyou1|debit|credit|balance|counter|counter code|Flg" (UTF-8).
std::vector<std::string> LedgerTableRows() {
  kura::TKuraTable table;
  PointTable(table, "WWW", "WTBL2");
  table.Open();
  std::vector<std::string> rows;
  for (table.First(); !table.Eof(); table.Next()) {
    auto s = [&table](const char* name) { return table.FieldByName(name)->AsString().ToUtf8(); };
    rows.push_back(s("SNo") + "|" + s("Denpyou_No") + "|" + LedgerDateText(table.FieldByName("hizuke")) + "|" +
                   s("tekiyou1") + "|" + LedgerAmountText(table.FieldByName("Lkingaku")) + "|" +
                   LedgerAmountText(table.FieldByName("Rkingaku")) + "|" + LedgerAmountText(table.FieldByName("zandaka")) + "|" +
                   s("aitekamoku") + "|" + s("aiteCode") + "|" + s("Flg"));
  }
  table.Close();
  return rows;
}

// The state and the builder live through a whole test, so successive builds in one test also show
// that nothing of the previous ledger is left behind. Members are constructed in the order of
// their declaration: `books_` must stay before `builder_`, whose initializer takes the program
// from it.
class GeneralLedgerRowsTest : public platform::testing::TempFolderTest {
 protected:
  GeneralLedgerRowsTest() : books_(Folder(), TBookName::A) {}

  // Sets the build mode on each call because a build puts it back to 0. The totals start out empty
  // here, so a test that wants to see earlier totals kept has to call the builder itself with
  // filled ones.
  TLedgerTotalsText BuildAccount(const char* code, const char* side, int mode = 0) {
    state_.LedgerAccountCode = Cp932String(code);
    state_.LedgerSide = Cp932String(side);
    state_.LedgerBuildMode = mode;
    TLedgerTotalsText totals;
    builder_.BuildAccountLedger(state_, totals);
    return totals;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
  LedgerBuilder builder_{books_.Program()};
  TLedgerState state_;
};

// The row numbers follow from the lines read, not only those shown: a shown line advances SNo by
// two, a line left out by the voucher mode by one, and a month or total row by one. Without
// adjusting vouchers the last May line is 6, the excluded June line uses 7, the month row is 8 and
// the total 9. The date stands only on the first shown line of a day and the balance only on its
// last: 500000 - 54000 - 11000 = 435000 appears on the second line of 05-15.
TEST_F(GeneralLedgerRowsTest, BookACashLedgerUnderEachVoucherMode) {
  // With adjusting vouchers only, the ledger opens at 535000 rather than 500000: the ordinary
  // lines of the period, 100000 debit and 65000 credit, have gone into the opening balance. Its
  // closing 530000 therefore equals that of the ledger with all vouchers. The three ordinary lines
  // still use up numbers 1 to 3, which puts the one shown line at 5.
  const struct {
    const char* name;
    int adjust;
    std::vector<std::string> rows;
    TLedgerTotalsText totals;
  } cases[] = {
      {"all vouchers",
       0,
       {"0|||繰り越し|||500000|||", "2|3|05-15|文具||54000||消耗品費|50210|", "4|4||コピー用紙||11000|435000|消耗品費|50210|",
        "6|5|05-20|預金引出|100000||535000|普通預金|10120|", "7||| ＊＊ 05 月　計　＊＊|100000|65000|535000|||1",
        "9|6|06-30|決算整理／文具||5000|530000|消耗品費|50210|", "10||| ＊＊ 06 月　計　＊＊|0|5000|530000|||1",
        "11|||　　　　合　　　計|100000|70000|530000|||"},
       {Cp932String("100,000"), Cp932String("70,000"), Cp932String("530,000"), Cp932String("4")}},
      {"without adjusting vouchers",
       1,
       {"0|||繰り越し|||500000|||", "2|3|05-15|文具||54000||消耗品費|50210|", "4|4||コピー用紙||11000|435000|消耗品費|50210|",
        "6|5|05-20|預金引出|100000||535000|普通預金|10120|", "8||| ＊＊ 05 月　計　＊＊|100000|65000|535000|||1",
        "9|||　　　　合　　　計|100000|65000|535000|||"},
       {Cp932String("100,000"), Cp932String("65,000"), Cp932String("535,000"), Cp932String("3")}},
      {"adjusting vouchers only",
       2,
       {"0|||繰り越し|||535000|||", "5|6|06-30|決算整理／文具||5000|530000|消耗品費|50210|",
        "6||| ＊＊ 06 月　計　＊＊|0|5000|530000|||1", "7|||　　　　合　　　計|0|5000|530000|||"},
       {Cp932String("0"), Cp932String("5,000"), Cp932String("530,000"), Cp932String("1")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The modes come from the period run on the book, not from the ledger state, so each case has
    // to run its period before it builds.
    ASSERT_TRUE(books_.RunPeriod({1, "2024-04-01", "2024-06-30", c.adjust, 0}));
    const TLedgerTotalsText totals = BuildAccount("10110", "0");
    EXPECT_EQ(LedgerTableRows(), c.rows);
    EXPECT_EQ(totals.Debit.bytes(), c.totals.Debit.bytes());
    EXPECT_EQ(totals.Credit.bytes(), c.totals.Credit.bytes());
    EXPECT_EQ(totals.Balance.bytes(), c.totals.Balance.bytes());
    EXPECT_EQ(totals.Count.bytes(), c.totals.Count.bytes());
    EXPECT_EQ(state_.LedgerKind, 1);
    EXPECT_EQ(state_.LedgerBuildMode, 0);
  }
}

// On this debit-side account debits raise the balance and credits lower it: 2000000 + 3000000 -
// 1200000 - 100000 = 3700000. The month rows carry the sums of their own month, the total row
// those of the whole period.
TEST_F(GeneralLedgerRowsTest, SubAccountLedgerOfTheBankAccount) {
  ASSERT_TRUE(books_.RunPeriod({}));
  state_.LedgerAccountCode = Cp932String("10120");
  state_.LedgerSubAccountCode = Cp932String("001");
  state_.LedgerSide = Cp932String("0");
  TLedgerTotalsText totals;
  builder_.BuildSubAccountLedger(state_, totals);
  EXPECT_EQ(LedgerTableRows(), (std::vector<std::string>{
                             "0|||繰り越し|||2000000|||", "2|1|04-10|授業料／4月分|3000000||5000000|授業料|40100|",
                             "4|2|04-25|給与／4月分||1200000|3800000|人件費|50100|",
                             "5||| ＊＊ 04 月　計　＊＊|3000000|1200000|3800000|||1",
                             "7|5|05-20|預金引出||100000|3700000|現金|10110|",
                             "8||| ＊＊ 05 月　計　＊＊|0|100000|3700000|||1",
                             "9|||　　　　合　　　計|3000000|1300000|3700000|||"}));
  EXPECT_EQ(totals.Balance.ToUtf8(), "3,700,000");
  EXPECT_EQ(totals.Count.bytes(), "3");
  EXPECT_EQ(state_.LedgerKind, 2);
  kura::TKuraTable table;
  PointTable(table, "WWW", "WTBL2");
  table.Open();
  // Steps past the opening row to the first voucher line. Its `Bumonmei` holds the account code
  // and the sub-account code joined without a separator, and `Ahojokamoku` the name of the
  // sub-account.
  table.First();
  table.Next();
  EXPECT_EQ(table.FieldByName("Bumonmei")->AsString().bytes(), "10120001");
  EXPECT_EQ(table.FieldByName("Ahojokamoku")->AsString().ToUtf8(), "Ａ銀行");
  table.Close();
}

// With no line to take a month from, one month row is still written, with month 00 and zero sums,
// between the opening and the total. Code that reads ledgers back can meet this month number.
TEST_F(GeneralLedgerRowsTest, AnAccountWithoutLinesHasThreeRowsWithMonthZero) {
  ASSERT_TRUE(books_.RunPeriod({}));
  const TLedgerTotalsText totals = BuildAccount("30100", "1");
  EXPECT_EQ(LedgerTableRows(), (std::vector<std::string>{"0|||繰り越し|||2500000|||", "1||| ＊＊ 00 月　計　＊＊|0|0|2500000|||1",
                                                   "2|||　　　　合　　　計|0|0|2500000|||"}));
  EXPECT_EQ(totals.Count.bytes(), "0");
  // An account the chart does not hold: no ledger, the totals kept.
  TLedgerTotalsText kept = totals;
  state_.LedgerAccountCode = Cp932String("12345");
  builder_.BuildAccountLedger(state_, kept);
  // The three rows of the previous ledger are gone although no new ledger took their place: the
  // table is emptied before it is known whether there is anything to write.
  EXPECT_TRUE(LedgerTableRows().empty());
  EXPECT_EQ(kept.Balance.bytes(), totals.Balance.bytes());
}

TEST_F(GeneralLedgerRowsTest, AllAccountsBuildOpensEachPostingAccountWithItsName) {
  ASSERT_TRUE(books_.RunPeriod({}));
  BuildAccount("10110", "0", 1);
  // A ledger has exactly one opening row, so collecting these counts the ledgers. The test is for
  // the prefix "0|||" (number 0, no voucher, no date); a row numbered 10 starts with "1" and
  // cannot match. The text taken runs from position 4 to the next bar.
  std::vector<std::string> openings;
  for (const std::string& row : LedgerTableRows())
    if (row.rfind("0|||", 0) == 0) openings.push_back(row.substr(4, row.find('|', 4) - 4));
  EXPECT_EQ(openings.front(), "【現金】   繰り越し");
  int posting = 0;
  for (const auto& account : testing::SharedChart()) posting += account.FlgA == 0 ? 1 : 0;
  EXPECT_EQ(static_cast<int>(openings.size()), posting);
  // The state holds the last account built.
  EXPECT_EQ(state_.LedgerAccountCode.bytes(), "58500");
  EXPECT_EQ(state_.LedgerBuildMode, 0);
  // A range of accounts.
  state_.RangeStartCode = Cp932String("10110");
  state_.RangeEndCode = Cp932String("10200");
  BuildAccount("10110", "0", 2);
  openings.clear();
  for (const std::string& row : LedgerTableRows())
    if (row.rfind("0|||", 0) == 0) openings.push_back(row);
  EXPECT_EQ(openings.size(), 3u);
}

TEST_F(GeneralLedgerRowsTest, GroupLedgerOnlyUnderTheSiblingProduct) {
  ASSERT_TRUE(books_.RunPeriod({}));
  // Supplies carry the group mark 12 in the work chart.
  testing::RunSql("WWW", "UPDATE kamoku SET FlgG = 12 WHERE code = '50210'");
  // The same account and lines give two different ledgers depending on the product code. On the
  // group ledger the debits 54000 and 11000 appear as credits and, on the debit side, bring the
  // balance from 0 to -65000; the 5000 of June then takes it to -70000.
  const struct {
    const char* product;
    std::vector<std::string> rows;
  } cases[] = {
      {"vesQ7K3",
       {"0|||繰り越し|||0|||", "2|3|05-15|文具|54000|||現金|10110|", "4|4||コピー用紙|11000||65000|現金|10110|",
        "5||| ＊＊ 05 月　計　＊＊|65000|0|65000|||1", "7|6|06-30|決算整理／文具|5000||70000|現金|10110|",
        "8||| ＊＊ 06 月　計　＊＊|5000|0|70000|||1", "9|||　　　　合　　　計|70000|0|70000|||"}},
      // Each debit of the group shows on the credit side; no total row.
      {"vesM7K3",
       {"0|||繰り越し|||0|||", "2|3|05-15|文具||54000||現金|10110|", "4|4||コピー用紙||11000|-65000|現金|10110|",
        "5||| ＊＊ 05 月　計　＊＊|0|65000|-65000|||1", "7|6|06-30|決算整理／文具||5000|-70000|現金|10110|",
        "8||| ＊＊ 06 月　計　＊＊|0|5000|-70000|||1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product);
    // Changed on the program while the builder stays the same object, so the product code has to
    // be looked up at build time and not kept from the constructor.
    books_.Program().SetProductCode(Cp932String(c.product));
    BuildAccount("50210", "0");
    EXPECT_EQ(LedgerTableRows(), c.rows);
  }
}

// The ledger's closing balance and sums against the trial balance's work
// chart under the same voucher modes, for every posting account.
void ExpectLedgersMatchTheChart(testing::TFixtureBooks& books, const TBookPeriod& period) {
  ASSERT_TRUE(books.RunPeriod(period));
  LedgerBuilder builder(books.Program());
  TLedgerState state;
  state.LedgerBuildMode = 1;
  // A placeholder: build mode 1 goes through all posting accounts whatever code the state holds,
  // and replaces it with the code of the last one built.
  state.LedgerAccountCode = Cp932String("00000");
  TLedgerTotalsText totals;
  builder.BuildAccountLedger(state, totals);

  // The difference line and the lines carried from and to another year
  // (chart FlgE 10, 19, 20) take their balances from the statements'
  // totals, not from journal lines.
  std::map<std::string, TCurrency> closing;
  // These codes are left out of the comparison of closing balances only. Their ledgers are still
  // built and counted, and their total rows are still checked against their own lines.
  std::set<std::string> computed;
  kura::TKuraTable master;
  PointTable(master, "AAA", "kamoku");
  master.Open();
  for (master.First(); !master.Eof(); master.Next())
    if (master.FieldByName("FlgE")->AsInteger() >= 10) computed.insert(master.FieldByName("code")->AsString().bytes());
  master.Close();
  kura::TKuraTable chart;
  PointTable(chart, "WWW", "kamoku");
  chart.Open();
  for (chart.First(); !chart.Eof(); chart.Next()) {
    // Only accounts with `FlgA` 0 take postings and get a ledger; the other chart rows would have
    // no counterpart in the table.
    if (chart.FieldByName("FlgA")->AsInteger() != 0) continue;
    const std::string code = chart.FieldByName("code")->AsString().bytes();
    if (computed.count(code)) continue;
    closing[code] = chart.FieldByName(Cp932String::FromUtf8("残高合計").bytes())->AsCurrency();
  }
  chart.Close();

  kura::TKuraTable table;
  PointTable(table, "WWW", "WTBL2");
  table.Open();
  std::map<std::string, TCurrency> ledger_closing;
  TCurrency debit = 0, credit = 0;
  int ledgers = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    const std::string key = table.FieldByName("Bumonmei")->AsString().bytes();
    // The row kinds are told apart by their fields: a voucher line has a voucher number, the
    // opening row has SNo 0, a month row has `Flg` 1, and what remains is the total row. A new
    // kind of row without a voucher number and `Flg` would be taken for a total here.
    const bool line = !table.FieldByName("Denpyou_No")->IsNull();
    const bool total = table.FieldByName("Flg")->IsNull() && !line && table.FieldByName("SNo")->AsInteger() != 0;
    // An opening row starts the next ledger, so the sums are cleared here. This relies on the rows
    // of one ledger standing together in the table, with the opening row first.
    if (table.FieldByName("SNo")->AsInteger() == 0) debit = credit = 0, ++ledgers;
    if (line) {
      debit += table.FieldByName("Lkingaku")->IsNull() ? 0 : table.FieldByName("Lkingaku")->AsCurrency();
      credit += table.FieldByName("Rkingaku")->IsNull() ? 0 : table.FieldByName("Rkingaku")->AsCurrency();
    }
    if (total) {
      SCOPED_TRACE(key);
      EXPECT_EQ(table.FieldByName("Lkingaku")->AsCurrency(), debit);
      EXPECT_EQ(table.FieldByName("Rkingaku")->AsCurrency(), credit);
      if (!computed.count(key)) ledger_closing[key] = table.FieldByName("zandaka")->AsCurrency();
    }
  }
  table.Close();
  // The count catches a ledger that is missing or built twice, also among the accounts whose
  // closing balance is not compared. It holds only while each code in `computed` is a posting
  // account.
  EXPECT_EQ(ledgers, static_cast<int>(closing.size() + computed.size()));
  // Comparing the whole maps fails on an account present on one side only as well as on a
  // differing balance.
  EXPECT_EQ(ledger_closing, closing);
}

// The periods cover all vouchers, those without adjusting ones, adjusting ones only from a later
// start date, and the unsettled mode. The same books are used again, so each period run must fully
// replace the work data of the one before.
TEST_F(GeneralLedgerRowsTest, EveryLedgerOfBookAClosesOnTheTrialBalance) {
  for (const TBookPeriod& period : {TBookPeriod{1, "2024-04-01", "2024-06-30", 0, 0},
                                    TBookPeriod{1, "2024-04-01", "2024-06-30", 1, 0},
                                    TBookPeriod{1, "2024-05-01", "2024-06-30", 2, 0},
                                    TBookPeriod{1, "2024-04-01", "2024-07-31", 0, 1}}) {
    SCOPED_TRACE(period.from + " " + std::to_string(period.adjust) + std::to_string(period.unsettled));
    ExpectLedgersMatchTheChart(books_, period);
  }
}

class GeneratedYearLedgerTest : public platform::testing::TempFolderTest {};

// Repeats the comparison on a larger generated book, once for a single department over a full year
// and once for a part of the year with both voucher modes set. No expected figures are written
// down; the ledgers and the chart only have to agree with each other.
TEST_F(GeneratedYearLedgerTest, EveryLedgerOfAGeneratedYearClosesOnTheTrialBalance) {
  platform::testing::ScriptedMessageBoxes boxes;
  platform::testing::CountingBusyCursor cursor;
  testing::TBookSizes sizes;
  sizes.lines = 3000;
  sizes.departments = 3;
  testing::TFixtureBooks books(Folder(), testing::GenerateBook(7, sizes));
  for (const TBookPeriod& period :
       {TBookPeriod{2, "2024-04-01", "2025-03-31", 0, 0}, TBookPeriod{1, "2024-07-01", "2024-12-31", 1, 1}}) {
    SCOPED_TRACE(period.department);
    ExpectLedgersMatchTheChart(books, period);
  }
}

// ---- The rows of one ledger from lines in memory. ----

platform::TDateTime LedgerDay(int month, int day) {
  platform::TDateTime value = 0;
  platform::TryEncodeDate(2024, month, day, value);
  return value;
}

// Both sides get the same amount, as in a simple entry; a test wanting a compound line changes one
// side afterwards. The names contain a blank on purpose: the rows are expected to show "科目B" for
// "科目 B", so the blanks must be taken out on the way.
TLedgerLine LedgerLine(int sno, int month, int day, const char* debit, const char* credit, TCurrency amount) {
  TLedgerLine line;
  line.SNo = sno;
  line.Sub_No = 1;
  line.hizuke = LedgerDay(month, day);
  line.Lcode = Cp932String(debit);
  line.Rcode = Cp932String(credit);
  line.Lkingaku = line.Rkingaku = amount * kLedgerYen;
  line.Lkamokumei = Cp932String::FromUtf8(std::string("科目 ") + debit);
  line.Rkamokumei = Cp932String::FromUtf8(std::string("科目 ") + credit);
  return line;
}

// A row as "SNo|date|debit|credit|balance|counter|code|zei" (UTF-8).
std::string LedgerRowText(const TLedgerRow& row) {
  auto amount = [](const std::optional<TCurrency>& value) { return value ? std::to_string(*value / kLedgerYen) : ""; };
  std::string date;
  if (row.hizuke) {
    int y = 0, m = 0, d = 0;
    platform::TryDecodeDate(*row.hizuke, y, m, d);
    date = std::to_string(m) + "/" + std::to_string(d);
  }
  return std::to_string(row.SNo) + "|" + date + "|" + amount(row.Lkingaku) + "|" + amount(row.Rkingaku) + "|" +
         amount(row.zandaka) + "|" + row.aitekamoku.ToUtf8() + "|" + row.aiteCode.bytes() + "|" + row.zei.bytes();
}

TEST(GeneralLedgerRowsEdgeTest, EdgeCasesOfOneLedger) {
  // Takes the line by value and returns the marked copy. `FlgU` 1 is what makes a line an
  // adjusting one: voucher mode 1 leaves it out and mode 2 keeps only such lines.
  auto adjusting = [](TLedgerLine line) {
    line.FlgU = 1;
    return line;
  };
  TLedgerLine compound = LedgerLine(1, 4, 1, "A", "B", 1000);
  compound.Rkingaku = 600 * kLedgerYen;
  // The account is its own counter account. The one line fills both the debit and the credit field
  // with 700, and the balance stays at 100.
  TLedgerLine both_sides = LedgerLine(1, 4, 1, "A", "A", 700);
  // Account A stands on the credit side here, so the row takes its tax class from `RflgS`, and on
  // a credit-side ledger the credit raises the balance: 100 + 1000 = 1100.
  TLedgerLine credit_tax = LedgerLine(1, 4, 1, "B", "A", 1000);
  credit_tax.RflgS = 11;
  const struct {
    const char* name;
    const char* side;
    int adjust;
    std::vector<TLedgerLine> lines;
    std::vector<std::string> rows;  // after the opening row of 100
  } cases[] = {
      {"three lines on one date",
       "0",
       0,
       {LedgerLine(1, 4, 5, "A", "B", 10), LedgerLine(2, 4, 5, "A", "B", 20), LedgerLine(3, 4, 5, "B", "A", 5)},
       {"2|4/5|10|||科目B|B|", "4||20|||科目B|B|", "6|||5|125|科目B|B|", "7||30|5|125|||", "8||30|5|125|||"}},
      {"excluded lines between months and before the first",
       "0",
       1,
       {adjusting(LedgerLine(1, 4, 2, "A", "B", 1)), LedgerLine(2, 4, 5, "A", "B", 10), adjusting(LedgerLine(3, 5, 1, "A", "B", 2)),
        LedgerLine(4, 6, 1, "A", "B", 20)},
       {"3|4/5|10||110|科目B|B|", "5||10|0|110|||", "7|6/1|20||130|科目B|B|", "8||20|0|130|||", "9||30|0|130|||"}},
      {"last line of a date excluded",
       "0",
       1,
       {LedgerLine(1, 4, 5, "A", "B", 10), adjusting(LedgerLine(2, 4, 5, "A", "B", 20))},
       {"2|4/5|10||110|科目B|B|", "4||10|0|110|||", "5||10|0|110|||"}},
      {"adjusting lines only",
       "0",
       2,
       {LedgerLine(1, 4, 5, "A", "B", 10), adjusting(LedgerLine(2, 5, 6, "A", "B", 20))},
       {"3|5/6|20||120|科目B|B|", "4||20|0|120|||", "5||20|0|120|||"}},
      {"compound line", "0", 0, {compound}, {"2|4/1|1000||1100|諸　口||", "3||1000|0|1100|||", "4||1000|0|1100|||"}},
      {"same account on both sides",
       "0",
       0,
       {both_sides},
       {"2|4/1|700|700|100|科目A|A|", "3||700|700|100|||", "4||700|700|100|||"}},
      {"credit-side account with tax class on the credit side",
       "1",
       0,
       {credit_tax},
       {"2|4/1||1000|1100|科目B|B|11", "3||0|1000|1100|||", "4||0|1000|1100|||"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLedgerInput input;
    input.AccountCode = Cp932String("A");
    input.Side = Cp932String(c.side);
    input.Opening = 100 * kLedgerYen;
    input.OpeningText = Cp932String::FromUtf8("繰り越し");
    // The input holds pointers, not copies. They stay valid because `cases` outlives the call to
    // LedgerRows.
    for (const TLedgerLine& line : c.lines) input.Lines.push_back(&line);
    const TLedger ledger = LedgerRows(input, {c.adjust, 0});
    ASSERT_FALSE(ledger.Rows.empty());
    EXPECT_EQ(LedgerRowText(ledger.Rows.front()), "0||||100|||");
    std::vector<std::string> rows;
    for (std::size_t i = 1; i < ledger.Rows.size(); ++i) rows.push_back(LedgerRowText(ledger.Rows[i]));
    EXPECT_EQ(rows, c.rows);
  }
}

// The ledger of 42200 with vouchers of 10,000,000,000,000, each within what
// an amount holds: the running balance, the balance from the opening and
// the month's debits refuse rather than show a sum beyond it.
TEST(GeneralLedgerRowsEdgeTest, SumsBeyondWhatAnAmountHoldsAreRefused) {
  constexpr TCurrency kTen = 10000000000000;
  // Each amount fits on its own and double of it does not. In the last case the running balance
  // goes 10,000,000,000,000, then 0, then 10,000,000,000,000 and never leaves the range; only the
  // debits of the month add up to too much, so the column sums need a check of their own.
  const struct {
    const char* name;
    TCurrency opening;
    std::vector<TLedgerLine> lines;
  } cases[] = {
      {"the running balance", 0, {LedgerLine(1, 4, 10, "42200", "12120", kTen), LedgerLine(2, 4, 11, "42200", "12130", kTen)}},
      {"from the opening", kTen, {LedgerLine(1, 4, 10, "42200", "12120", kTen)}},
      {"the month's debits",
       0,
       {LedgerLine(1, 4, 10, "42200", "12120", kTen), LedgerLine(2, 4, 11, "12120", "42200", kTen),
        LedgerLine(3, 4, 12, "42200", "12130", kTen)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLedgerInput input;
    input.AccountCode = Cp932String("42200");
    input.Side = Cp932String("0");
    input.Opening = c.opening * kLedgerYen;
    for (const TLedgerLine& line : c.lines) input.Lines.push_back(&line);
    EXPECT_THROW(LedgerRows(input, {0, 0}), EAmountTooLarge);
  }
}

TEST(GeneralLedgerRowsEdgeTest, FortyByteDescriptionCutInTheAccountLedgerOnly) {
  // 39 single bytes and the lead byte of "あ" (0x82 0xA0).
  const Cp932String half(std::string(39, 'x') + "\x82");
  const Cp932String whole(std::string(38, 'x') + "\x82\xa0");
  EXPECT_EQ(CutHalfCharacterAt40(half).bytes(), std::string(39, 'x'));
  EXPECT_EQ(CutHalfCharacterAt40(whole).bytes(), whole.bytes());
  TLedgerLine line = LedgerLine(1, 4, 1, "A", "B", 10);
  line.LHcode = Cp932String("001");
  line.tekiyou1 = half;
  line.tekiyou2 = half;
  // The same line is read once as an account ledger and once as a ledger of sub-account 001. Only
  // the first drops the stray lead byte from both descriptions; the second passes the 40 bytes on
  // as they are.
  for (const bool sub : {false, true}) {
    SCOPED_TRACE(sub);
    TLedgerInput input;
    input.AccountCode = Cp932String("A");
    if (sub) input.SubAccountCode = Cp932String("001");
    input.Side = Cp932String("0");
    input.Lines = {&line};
    const TLedger ledger = LedgerRows(input, {});
    ASSERT_EQ(ledger.Rows.size(), 3u);  // no opening row without a balance
    EXPECT_EQ(ledger.Rows[0].tekiyou1.bytes(), sub ? half.bytes() : std::string(39, 'x'));
    EXPECT_EQ(ledger.Rows[0].tekiyou2.bytes(), sub ? half.bytes() : std::string(39, 'x'));
    // Without an opening balance the running balance starts from 0, so the single debit of 10 is
    // the whole balance.
    EXPECT_EQ(ledger.Rows[0].zandaka, 10 * kLedgerYen);
  }
  // The all-accounts opening text is cut on a character boundary.
  const Cp932String long_name = Cp932String::FromUtf8("あいうえおかきくけこさしすせそた");
  const Cp932String opening = AllAccountsOpeningText(long_name);
  // The brackets and 16 double-byte characters take 36 bytes and the three blanks bring it to 39.
  // The 40th byte would be the first half of 繰, so the text ends after the blanks, at 39 bytes.
  EXPECT_LE(opening.size(), 40u);
  EXPECT_EQ(opening.ToUtf8(), "【あいうえおかきくけこさしすせそた】   ");
  EXPECT_EQ(AllAccountsOpeningText(Cp932String::FromUtf8("現 金")).ToUtf8(), "【現金】   繰り越し");
}

}  // namespace
}  // namespace app
