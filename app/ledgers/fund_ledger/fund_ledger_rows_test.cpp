/*
 * Checks the fund ledger at two levels. The tests on fixture books run a period, build `WTBL2` and
 * then `WTBL2B`, and compare each posting line's total row with the statement the totals left for
 * the same journal. That order has to be kept, since each step reads what the one before it wrote.
 * The other tests pass hand-made rows and texts straight to FundLedgerRows and
 * JoinedFundDescription. Rows are flattened into text joined by bars, so one expected string
 * covers a whole row.
 */
#include "app/ledgers/fund_ledger/fund_ledger_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/program/program.h"
#include "app/tables/table_access.h"
#include "app/testing/fixture_books.h"
#include "app/totals/testing/fund_routing_book.h"
#include "app/totals/testing/totals_fixture.h"
#include "app/totals/testing/work_rows.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using testing::FundJournalLine;
using testing::TBookLine;
using testing::TBookName;

// Amounts are scaled integers: multiplying whole yen by this gives a TCurrency, and dividing goes
// back, dropping any fraction of a yen.
constexpr TCurrency kFundYen = platform::kCurrencyScale;

// An empty field gives an empty text and a stored zero gives 0, so expected rows can tell a hidden
// balance from a balance of 0.
std::string FundAmountText(const platform::TField* field) {
  if (field->IsNull()) return "";
  return std::to_string(field->AsCurrency() / kFundYen);
}

// Leaves out the year, and gives an empty text for a null or undecodable date, as on opening,
// month and total rows.
std::string FundDateText(const platform::TField* field) {
  int y = 0, m = 0, d = 0;
  if (field->IsNull() || !platform::TryDecodeDate(field->AsDateTime(), y, m, d)) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d", m, d);
  return text;
}

// Rows of a fund table: "Code|SNo|voucher|date|tekiyou1|tekiyou2|debit|credit|balance|FlgC|Flg" (UTF-8).
std::vector<std::string> FundTableRows(const char* name) {
  kura::TKuraTable table;
  PointTable(table, "WWW", name);
  table.Open();
  std::vector<std::string> rows;
  // Asks the table itself whether it has `Flg`, so one helper prints ten columns for `WTBL2` and
  // eleven for `WTBL2B`.
  const bool with_flg = table.FindField("Flg") != nullptr;
  for (table.First(); !table.Eof(); table.Next()) {
    auto s = [&table](const char* field) { return table.FieldByName(field)->AsString().ToUtf8(); };
    rows.push_back(s("Code") + "|" + s("SNo") + "|" + s("Denpyou_No") + "|" + FundDateText(table.FieldByName("hizuke")) +
                   "|" + s("tekiyou1") + "|" + s("tekiyou2") + "|" + FundAmountText(table.FieldByName("Lkingaku")) + "|" +
                   FundAmountText(table.FieldByName("Rkingaku")) + "|" + FundAmountText(table.FieldByName("zandaka")) +
                   "|" + s("FlgC") + (with_flg ? "|" + s("Flg") : ""));
  }
  table.Close();
  return rows;
}

// The movements of `WTBL2`, in (line, `SNo`) order, as "line:L amount" / "line:R amount".
std::vector<std::string> FundMovements() {
  kura::TKuraTable table;
  PointTable(table, "WWW", "WTBL2");
  table.Open();
  std::vector<std::string> moves;
  for (table.First(); !table.Eof(); table.Next()) {
    // Opening rows have neither amount and would otherwise appear as a bare R.
    if (table.FieldByName("SNo")->AsInteger() == 0) continue;
    // FundMoves fills one of the two amount fields per movement, so an empty debit means the row
    // came from a credit side.
    const platform::TField* debit = table.FieldByName("Lkingaku");
    moves.push_back(table.FieldByName("Code")->AsString().ToUtf8() + ":" + (debit->IsNull() ? "R" : "L") +
                    FundAmountText(debit->IsNull() ? table.FieldByName("Rkingaku") : debit));
  }
  table.Close();
  return moves;
}

// Each posting line's ledger against the fund statement the totals left
// in the work chart: the total row's sums are its 借方 and 貸方, the closing
// balance its 残高合計. The carried-funds lines are summed from the fund
// accounts, not from voucher sides, and have no ledger of their own.
void ExpectLedgersAgreeWithStatement(FundLedgerBuilder& builder) {
  const std::map<std::string, testing::TWorkRow> statement = testing::ReadWorkFundLines();
  kura::TKuraTable chart;
  PointTable(chart, "WWW", "kamoku2");
  chart.Open();
  std::vector<std::pair<std::string, std::string>> lines;  // SNo, "side/code"
  for (chart.First(); !chart.Eof(); chart.Next()) {
    const std::string code = chart.FieldByName("code")->AsString().ToUtf8();
    if (chart.FieldByName("FlgA")->AsInteger() != 0 || code.empty() || code[0] == '#') continue;
    lines.emplace_back(chart.FieldByName("SNo")->AsString().ToUtf8(),
                       chart.FieldByName("FlgC")->AsString().ToUtf8() + "/" + code);
  }
  chart.Close();
  TFundLedgerState state;
  // Mode 1 frames every line of the chart, so each line collected above must have a total row; the
  // second ASSERT below stops on one that does not.
  state.FundLedgerBuildMode = 1;
  TLedgerTotalsText totals;
  builder.BuildFundLedger(state, totals);
  std::map<std::string, std::string> total_rows;
  for (const std::string& row : FundTableRows("WTBL2B"))
    if (row.find("　　　　合　　　計") != std::string::npos) total_rows[row.substr(0, row.find('|'))] = row;
  for (const auto& [sno, key] : lines) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(statement.count(key));
    const testing::TWorkRow& work = statement.at(key);
    auto yen = [&work](const char* column) { return std::to_string(work[column].value_or(0)); };
    // The voucher, date, second description, `FlgC` and `Flg` are empty on a total row, which
    // accounts for the runs of bars. A statement column without a value counts as 0, as the
    // ledger's sums start from 0.
    const std::string expected = sno + "|" + "|||　　　　合　　　計||" + yen("借方") + "|" + yen("貸方") + "|" +
                                 yen("残高合計") + "||";
    ASSERT_TRUE(total_rows.count(sno));
    // Drop the total row's own SNo for the comparison.
    std::string actual = total_rows.at(sno);
    // The total row's number depends on how many rows precede it, which the statement cannot tell.
    // A row beginning `1|3|||` has its first bar at 1 and its second at 3, so one character goes
    // and it begins `1||||`, like the expected text.
    const std::size_t first = actual.find('|');
    actual.erase(first + 1, actual.find('|', first + 1) - first - 1);
    EXPECT_EQ(actual, expected);
  }
}

// Both helpers are members, so they exist before a test body makes its books and are destroyed
// after them.
class FundLedgerRowsTest : public platform::testing::TempFolderTest {
 protected:
  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
};

// The lines of the fund totals' routing table, and a few more, each through
// the ledger: which fund lines it moves (by `SNo`), and that every line's
// ledger still agrees with the statement.
TEST_F(FundLedgerRowsTest, RoutingOfEachKindOfLineAgreesWithTheFundTotals) {
  testing::TFixtureBooks books(Folder(), testing::RoutingBook());
  FundLedgerBuilder builder(books.Program());
  // `moves` is written as FundMovements prints it, fund line, side and yen, in table order.
  // `unrouted` counts sides and not journal lines, so a single line can give 2; cases that leave
  // it out expect none.
  const struct {
    const char* name;
    TBookLine line;
    std::vector<std::string> moves;
    int unrouted = 0;
  } cases[] = {
      {"expense paid from cash: its payments line only", FundJournalLine(1, "2024-05-10", "50100", "10110", 30000),
       {"11:L30000"}},
      {"income into a deposit: its receipts line", FundJournalLine(1, "2024-05-10", "10120", "40100", 50000),
       {"1:R50000"}},
      {"transfer between two FlgH 10 accounts: none", FundJournalLine(1, "2024-05-10", "10110", "10120", 40000), {}},
      {"accrual against FlgH 13: -0011", FundJournalLine(1, "2024-05-10", "50100", "20100", 70000),
       {"11:L70000", "12:R70000"}},
      {"equal sides without funds or fund lines: none", FundJournalLine(1, "2024-05-10", "50300", "10400", 90000), {}},
      {"activity debit, balance-sheet credit, equal, both with lines: none",
       FundJournalLine(1, "2024-05-10", "50100", "10300", 25000), {}},
      {"compound line: the side with a line", FundJournalLine(1, "2024-05-10", "50100", "10400", 60000, 0),
       {"11:L60000"}},
      {"receivable FlgH 11 debited: -1011", FundJournalLine(1, "2024-05-10", "10200", "40100", 20000),
       {"1:R20000", "2:L20000"}},
      {"FlgH 14 without -1020: its own line", FundJournalLine(1, "2024-05-10", "10300", "40100", 15000),
       {"1:R15000", "3:L15000"}},
      {"loan FlgH 25 into cash: the line with FlgH 25", FundJournalLine(1, "2024-05-10", "10110", "20300", 500000),
       {"4:R500000"}},
      {"before the period: no movement", FundJournalLine(1, "2024-04-10", "50100", "20100", 10000), {}},
      {"FlgH 18 without -0012 or a line: both sides unrouted",
       FundJournalLine(1, "2024-05-10", "10400", "20200", 33000), {}, 2},
      {"accrual of an expense without a line: -0011, the expense unrouted",
       FundJournalLine(1, "2024-05-10", "50300", "20100", 3000), {"12:R3000"}, 1},
      {"receivable against an account without a line: -1011, the account unrouted",
       FundJournalLine(1, "2024-05-10", "10200", "30100", 20000), {"2:L20000"}, 1},
      {"compound cash line of an expense without a line: unrouted",
       FundJournalLine(1, "2024-05-10", "50300", "10110", 70000, 65000), {}, 1},
      {"no line with FlgH 27: unrouted", FundJournalLine(1, "2024-05-10", "10110", "20400", 44000), {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one set of books, so the previous case's line is removed first. The period
    // is then run again, so that the ledger and the statement both come from the new line alone.
    testing::RunSql("AAA", "DELETE FROM denpyou1");
    testing::WriteJournal({c.line});
    ASSERT_TRUE(books.RunPeriod({1, "2024-05-01", "2024-05-31", 0, 0}));
    builder.BuildFundMoves();
    EXPECT_EQ(FundMovements(), c.moves);
    // Checked beside the movements, because a side that found no fund line leaves no row in
    // `WTBL2`.
    EXPECT_EQ(builder.Unrouted().size(), static_cast<std::size_t>(c.unrouted));
    ExpectLedgersAgreeWithStatement(builder);
  }
}

TEST_F(FundLedgerRowsTest, BookATuitionLineAndTheStatementUnderEachVoucherMode) {
  testing::TFixtureBooks books(Folder(), TBookName::A);
  FundLedgerBuilder builder(books.Program());
  // The adjust mode is the fourth value given to RunPeriod. Ledger and statement are made under
  // the same mode, so they must agree in each, whatever figures the mode leaves in.
  for (int adjust : {0, 1, 2}) {
    SCOPED_TRACE(adjust);
    ASSERT_TRUE(books.RunPeriod({1, "2024-04-01", "2024-06-30", adjust, 0}));
    builder.BuildFundMoves();
    EXPECT_TRUE(builder.Unrouted().empty());
    ExpectLedgersAgreeWithStatement(builder);
  }
  // The loop ends with adjust mode 2 in force, so the period is run again with the default
  // settings before exact rows are compared.
  ASSERT_TRUE(books.RunPeriod({}));
  builder.BuildFundMoves();
  TFundLedgerState state;
  state.FundLineNo = Cp932String("1");
  TLedgerTotalsText totals;
  builder.BuildFundLedger(state, totals);
  EXPECT_EQ(FundTableRows("WTBL2B"),
            (std::vector<std::string>{"1|0|||繰り越し||||0||", "1|1|1|04-10|授業料／4月分　|||3000000|3000000|1|",
                                      "1|2||| ＊＊ 04 月　計　＊＊||0|3000000|3000000||1",
                                      "1|3|||　　　　合　　　計||0|3000000|3000000||"}));
  EXPECT_EQ(totals.Credit.ToUtf8(), "3,000,000");
  EXPECT_EQ(totals.Balance.ToUtf8(), "3,000,000");
  EXPECT_EQ(totals.Count.ToUtf8(), "1");
  EXPECT_EQ(state.FundLineSide.ToUtf8(), "1");
  EXPECT_EQ(state.FundLedgerBuildMode, 0);

  // A range of line numbers: each line framed on its own, the state left on
  // the last; a line without movements has its three rows.
  state.FundLedgerBuildMode = 2;
  state.RangeStartNo = 2;
  state.RangeEndNo = 11;
  builder.BuildFundLedger(state, totals);
  const std::vector<std::string> rows = FundTableRows("WTBL2B");
  ASSERT_EQ(rows.size(), 3u + 3u + 4u);  // lines 2, 3, 11 (one movement)
  EXPECT_EQ(rows[1], "2|1||| ＊＊ 00 月　計　＊＊||0|0|2500000||1");  // the opening balance
  EXPECT_EQ(rows[7], "11|1|2|04-25|給与／4月分　||1200000||1200000|0|");
  EXPECT_EQ(state.FundLineNo.ToUtf8(), "11");
  EXPECT_EQ(state.FundLineSide.ToUtf8(), "0");
  EXPECT_EQ(totals.Debit.ToUtf8(), "1,200,000");
  EXPECT_EQ(state.FundLedgerBuildMode, 0);
}

TEST_F(FundLedgerRowsTest, GeneratedYearAgreesWithTheStatement) {
  testing::TBookSizes sizes;
  sizes.lines = 3000;
  sizes.departments = 1;
  testing::TBook book = testing::GenerateBook(7, sizes);
  // The assets are the fund accounts, so that expenses paid from them and
  // income received into them move funds.
  for (testing::TBookAccount& account : book.accounts)
    if (account.FlgA == 0 && account.code[0] == '1') account.FlgG = 1;
  testing::TFixtureBooks books(Folder(), book);
  ASSERT_TRUE(books.RunPeriod({1, "2024-04-01", "2025-03-31", 0, 0}));
  FundLedgerBuilder builder(books.Program());
  builder.BuildFundMoves();
  // Shows that the whole generated journal fell within the period and was read, so the agreement
  // below is not reached over a partly read book.
  EXPECT_EQ(builder.LinesRead(), 3000);
  // Guards against a book whose lines mostly move nothing, where ledger and statement would agree
  // on zeros.
  EXPECT_GT(FundMovements().size(), 1000u);
  ExpectLedgersAgreeWithStatement(builder);
}

// Makes a movement as BuildFundLedger would read it from `WTBL2`. `date` is year-month-day, the
// amounts are whole yen, and `side` is 1 for receipts or 0 for payments.
TFundLedgerRow Move(int sno, const char* date, std::optional<TCurrency> debit, std::optional<TCurrency> credit,
                    int side) {
  TFundLedgerRow row;
  row.Code = 7;
  row.SNo = sno;
  int y = 0, m = 0, d = 0;
  std::sscanf(date, "%d-%d-%d", &y, &m, &d);
  platform::TDateTime day = 0;
  platform::TryEncodeDate(y, m, d, day);
  row.hizuke = day;
  // An absent amount stays empty instead of becoming 0, since the printed row shows the
  // difference.
  row.Lkingaku = debit ? std::optional<TCurrency>(*debit * kFundYen) : std::nullopt;
  row.Rkingaku = credit ? std::optional<TCurrency>(*credit * kFundYen) : std::nullopt;
  row.FlgC = side;
  return row;
}

// "date|tekiyou1|debit|credit|balance|Flg" of each row.
std::vector<std::string> LedgerText(const TFundLedger& ledger) {
  // Works on the ledger in memory and leaves out the code and the row number, so the expected rows
  // show only what the framing decides.
  std::vector<std::string> rows;
  auto yen = [](const std::optional<TCurrency>& v) { return v ? std::to_string(*v / kFundYen) : std::string(); };
  for (const TFundLedgerRow& row : ledger.Rows) {
    int y = 0, m = 0, d = 0;
    char date[16] = "";
    if (row.hizuke && platform::TryDecodeDate(*row.hizuke, y, m, d)) std::snprintf(date, sizeof date, "%02d-%02d", m, d);
    rows.push_back(std::string(date) + "|" + row.tekiyou1.ToUtf8() + "|" + yen(row.Lkingaku) + "|" + yen(row.Rkingaku) +
                   "|" + yen(row.zandaka) + "|" + (row.Flg ? std::to_string(*row.Flg) : ""));
  }
  return rows;
}

TEST_F(FundLedgerRowsTest, FramingOfOneLine) {
  TFundLedgerRow opening;
  opening.Code = 7;
  opening.zandaka = 5000 * kFundYen;
  // In the same-date case the receipts line goes from 5000 to 6000 with the credit and to 5700
  // with the debit, and only 5700 is shown. May closes with 300 and 1000, June's credit of 200
  // gives 5900, and the total row adds the months to 300 and 1200.
  const struct {
    const char* name;
    std::vector<TFundLedgerRow> moves;
    std::vector<std::string> rows;
  } cases[] = {
      {"no movement: opening, month 00, total", {},
       {"|繰り越し|||5000|", "| ＊＊ 00 月　計　＊＊|0|0|5000|1", "|　　　　合　　　計|0|0|5000|"}},
      {"same date: the date on the first, the balance on the second",
       {Move(1, "2024-05-10", std::nullopt, 1000, 1), Move(2, "2024-05-10", 300, std::nullopt, 1),
        Move(3, "2024-06-01", std::nullopt, 200, 1)},
       {"|繰り越し|||5000|", "05-10|||1000||", "||300||5700|", "| ＊＊ 05 月　計　＊＊|300|1000|5700|1",
        "06-01|||200|5900|", "| ＊＊ 06 月　計　＊＊|0|200|5900|1", "|　　　　合　　　計|300|1200|5900|"}},
      {"receipt side: a credit raises, a debit lowers",
       {Move(1, "2024-05-10", std::nullopt, 1000, 1), Move(2, "2024-05-11", 1000, std::nullopt, 1)},
       {"|繰り越し|||5000|", "05-10|||1000|6000|", "05-11||1000||5000|", "| ＊＊ 05 月　計　＊＊|1000|1000|5000|1",
        "|　　　　合　　　計|1000|1000|5000|"}},
      {"payment side: a debit raises", {Move(1, "2024-05-10", 1000, std::nullopt, 0)},
       {"|繰り越し|||5000|", "05-10||1000||6000|", "| ＊＊ 05 月　計　＊＊|1000|0|6000|1",
        "|　　　　合　　　計|1000|0|6000|"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The opening row keeps its default `SNo` of 0 and goes first, which is how FundLedgerRows
    // recognises it. The vector holds pointers, so the rows must outlive the call.
    std::vector<const TFundLedgerRow*> moves{&opening};
    for (const TFundLedgerRow& move : c.moves) moves.push_back(&move);
    EXPECT_EQ(LedgerText(FundLedgerRows(7, moves)), c.rows);
  }
}

// A fund line's ledger with receipts of 10,000,000,000,000, each within
// what an amount holds: the running balance and the month's credits refuse
// rather than show a sum beyond it.
TEST_F(FundLedgerRowsTest, SumsBeyondWhatAnAmountHoldsAreRefused) {
  // In whole yen; Move applies the scale.
  constexpr TCurrency kTen = 10000000000000;
  TFundLedgerRow opening;
  opening.Code = 7;
  // The opening is 0. In the first case the second credit takes the balance to twice kTen. In the
  // second the debit brings the balance back to 0, so it stays at kTen or less throughout, and it
  // is the third movement that takes the month's credits to twice kTen.
  const struct {
    const char* name;
    std::vector<TFundLedgerRow> moves;
  } cases[] = {
      {"the running balance", {Move(1, "2024-04-10", std::nullopt, kTen, 1), Move(2, "2024-04-11", std::nullopt, kTen, 1)}},
      {"the month's credits",
       {Move(1, "2024-04-10", std::nullopt, kTen, 1), Move(2, "2024-04-11", kTen, std::nullopt, 1),
        Move(3, "2024-04-12", std::nullopt, kTen, 1)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const TFundLedgerRow*> moves{&opening};
    for (const TFundLedgerRow& move : c.moves) moves.push_back(&move);
    // A throw for any reason would not do: the exception has to be EAmountTooLarge, which the
    // checked sums raise.
    EXPECT_THROW(FundLedgerRows(7, moves), EAmountTooLarge);
  }
}

TEST_F(FundLedgerRowsTest, JoinedDescriptionsStayWithin40Bytes) {
  // Four bytes, the two-byte blank and four more make 10, well under the limit, so nothing is cut.
  EXPECT_EQ(JoinedFundDescription(Cp932String::FromUtf8("文具"), Cp932String::FromUtf8("用紙")).ToUtf8(), "文具　用紙");
  // 19 double-byte characters and a blank make 40 bytes; one more is cut
  // whole, not in half.
  const Cp932String long_text = Cp932String::FromUtf8("あいうえおかきくけこさしすせそたちつて");
  // The joined text is 38 + 2 + 2 = 42 bytes. Byte 40 falls just after the blank, so the cut stays
  // there and only the last character goes.
  EXPECT_EQ(JoinedFundDescription(long_text, Cp932String::FromUtf8("と")).bytes().size(), 40u);
  // The leading single-byte letter shifts each boundary by one: 1 + 38 bytes end at 39 and the
  // blank covers the next two. A cut at 40 would split it, so the result ends at 39 without the
  // blank.
  EXPECT_EQ(JoinedFundDescription(Cp932String(std::string("a") + long_text.bytes()), Cp932String::FromUtf8("と"))
                .bytes()
                .size(),
            39u);
}

}  // namespace
}  // namespace app
