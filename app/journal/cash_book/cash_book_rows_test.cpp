// The cash book's mapping of journal lines to rows and back, the checks
// before a row is written and the bottom panel's amounts.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "app/journal/cash_book/cash_book_rows.h"

namespace app {
namespace {

Cp932String RowText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

// The number, date, description and department are fixed, and LoadMap checks most of them again on
// the loaded row. An amount given as {} stands for a side without one.
VoucherLine CashLine(const char* debit, const char* debit_sub, std::optional<Yen> debit_amount, const char* credit,
                 const char* credit_sub, std::optional<Yen> credit_amount) {
  VoucherLine line;
  line.SNo = 7;
  line.Sub_No = 2;
  line.hizuke = 45400;
  line.Lcode = RowText(debit);
  line.LHcode = RowText(debit_sub);
  line.Rcode = RowText(credit);
  line.RHcode = RowText(credit_sub);
  line.Lkingaku = debit_amount;
  line.Rkingaku = credit_amount;
  line.tekiyou1 = RowText("文具");
  line.FlgT = 3;
  return line;
}

// Runs LoadRow over lines that differ in which side holds the cash account, whether the sides
// agree and which sub-account is being viewed.
TEST(CashBookRows, LoadMap) {
  struct Case {
    const char* name;
    VoucherLine line;
    const char* cash;
    const char* sub;
    bool shown;
    // The codes expected in BCode and AHCode, that is the counter account and the cash side's
    // sub-account; both stay unread when no row is expected.
    const char* counter;
    const char* cash_sub;
    std::optional<Yen> receipt, payment;
  };
  // The two transfer cases use the same line, 900 from sub-account 002 to 001: viewed from 001 it
  // is a receipt, from 002 a payment. In the last case both sides carry 001, so the 400 appears in
  // both amounts.
  const Case cases[] = {
      {"cash debited: a receipt", CashLine("10110", "", 5000, "40100", "", 5000), "10110", "", true, "40100", "", 5000, {}},
      {"cash credited: a payment", CashLine("50100", "", 3000, "10110", "", 3000), "10110", "", true, "50100", "", {}, 3000},
      {"one side of a compound voucher", CashLine("10110", "", 10000, "", "", {}), "10110", "", false, "", "", {}, {}},
      {"unequal sides", CashLine("10110", "", 10000, "40100", "", 6000), "10110", "", false, "", "", {}, {}},
      {"not touching the cash", CashLine("50100", "", 100, "40100", "", 100), "10110", "", false, "", "", {}, {}},
      {"transfer seen from 001", CashLine("10120", "001", 900, "10120", "002", 900), "10120", "001", true, "10120", "001",
       900, {}},
      {"transfer seen from 002", CashLine("10120", "001", 900, "10120", "002", 900), "10120", "002", true, "10120", "002",
       {}, 900},
      {"both sub-accounts are the one shown", CashLine("10120", "001", 400, "10120", "001", 400), "10120", "001", true,
       "10120", "001", 400, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<TCashRow> row = LoadRow(c.line, RowText(c.cash), RowText(c.sub));
    // A fatal assertion, because a row that is wrongly missing or present makes the comparisons
    // below meaningless.
    ASSERT_EQ(row.has_value(), c.shown);
    if (!row) continue;
    EXPECT_EQ(row->BCode, RowText(c.counter));
    EXPECT_EQ(row->AHCode, RowText(c.cash_sub));
    EXPECT_EQ(row->Ikingaku, c.receipt);
    EXPECT_EQ(row->Okingaku, c.payment);
    EXPECT_EQ(row->SNo, 7);
    EXPECT_EQ(row->Sub_No, 2);
    EXPECT_EQ(row->FlgT, 3);
    EXPECT_EQ(row->tekiyou1, RowText("文具"));
  }
}

// Follows the order a row takes towards the journal: the check first, then the write for rows that
// pass. The cash account is 10110 and the counter account 50100, so the debit code shows which
// mapping was applied.
TEST(CashBookRows, WriteMapAndStops) {
  struct Case {
    const char* name;
    std::optional<Yen> receipt, payment;
    TCashRowStop stop;
    const char* debit;
    const char* credit;
    std::optional<Yen> amount;
  };
  // A pair of equal amounts passes and is written as a receipt, whereas 700 against 300 is
  // stopped, since only one of them could reach the line.
  const Case cases[] = {
      {"payment", {}, 3000, TCashRowStop::None, "50100", "10110", 3000},
      {"receipt", 5000, {}, TCashRowStop::None, "10110", "50100", 5000},
      {"both equal: a receipt", 700, 700, TCashRowStop::None, "10110", "50100", 700},
      {"both different: stops", 700, 300, TCashRowStop::BothAmounts, "", "", {}},
      {"no amount: incomplete", {}, {}, TCashRowStop::Incomplete, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCashRow row;
    row.SNo = 30001;
    row.Sub_No = 1;
    row.hizuke = 45400;
    row.ACode = RowText("10110");
    row.BCode = RowText("50100");
    row.Ikingaku = c.receipt;
    row.Okingaku = c.payment;
    row.FlgT = 3;
    // The fiscal start lies 17 days before the row's date, so the date never causes the stop here.
    ASSERT_EQ(CheckRowForWrite(row, 45383), c.stop);
    if (c.stop != TCashRowStop::None) continue;
    VoucherLine line;
    // Values other than zero are set beforehand so that the test would notice WriteRow resetting
    // these fields.
    line.LflgS = 2;
    line.FlgU = 1;
    WriteRow(row, line);
    EXPECT_EQ(line.Lcode, RowText(c.debit));
    EXPECT_EQ(line.Rcode, RowText(c.credit));
    EXPECT_EQ(line.Lkingaku, c.amount);
    EXPECT_EQ(line.Rkingaku, c.amount);
    EXPECT_EQ(line.FlgT, 3);
    // What the cash book does not show stays as stored.
    EXPECT_EQ(line.LflgS, 2);
    EXPECT_EQ(line.FlgU, 1);
  }
}

// Each case starts from the same acceptable row, a receipt of 5, and spoils one thing, so the stop
// can come only from that change.
TEST(CashBookRows, StopsAndTheirMessages) {
  struct Case {
    const char* name;
    std::function<void(TCashRow&)> change;
    TCashRowStop stop;
    const char* message;
  };
  // The date 45382 is one day before the fiscal start passed below, the nearest date that must be
  // refused. In the last case a payment of 1 joins the receipt of 5, and it is their difference
  // that stops the row.
  const Case cases[] = {
      {"no counter account", [](TCashRow& r) { r.BCode = {}; }, TCashRowStop::Incomplete, "123-2は伝票が不備です。"},
      {"no date", [](TCashRow& r) { r.hizuke = 0; }, TCashRowStop::Incomplete, "123-2は伝票が不備です。"},
      {"no cash account", [](TCashRow& r) { r.ACode = {}; }, TCashRowStop::Incomplete, "123-2は伝票が不備です。"},
      {"failed sub-account", [](TCashRow& r) { r.BHcode = RowText("???"); }, TCashRowStop::InvalidSubAccount,
       "123-2補助科目コードが不正です。"},
      {"before the fiscal start", [](TCashRow& r) { r.hizuke = 45382; }, TCashRowStop::BeforeFiscalStart,
       "123-2会計期首よりも古い年月日になっていますので、訂正してください。"},
      {"two amounts", [](TCashRow& r) { r.Okingaku = 1; }, TCashRowStop::BothAmounts,
       "123-2収入と支出の両方に金額があります。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCashRow row;
    row.SNo = 123;
    row.Sub_No = 2;
    row.hizuke = 45400;
    row.ACode = RowText("10110");
    row.BCode = RowText("40100");
    row.Ikingaku = 5;
    c.change(row);
    EXPECT_EQ(CheckRowForWrite(row, 45383), c.stop);
    // The message begins with voucher and line number joined by a hyphen, here "123-2", directly
    // followed by the text.
    EXPECT_EQ(CashRowStopMessage(row, c.stop), RowText(c.message));
  }
}

TEST(CashBookRows, Totals) {
  struct Case {
    const char* name;
    // Listed in the order CashTotals takes them: opening, debits and credits before the period,
    // then receipts and payments within it.
    Yen opening, before_in, before_out, in, out;
    TCashTotals totals;
  };
  // The first case has the same amounts as the May print test. In the last, 3,000,000,000 already
  // exceeds a signed 32-bit integer and the balance of 5,999,999,999 an unsigned one, so a
  // narrower type anywhere in the sum would show.
  const Case cases[] = {
      {"carried, receipts, payments, balance", 100000, 30000, 20000, 5000, 8000, {110000, 5000, 8000, 107000}},
      {"a period from the fiscal start", 100000, 0, 0, 0, 0, {100000, 0, 0, 100000}},
      {"sums past 32 bits", 0, 3000000000, 0, 3000000000, 1, {3000000000, 3000000000, 1, 5999999999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CashTotals(c.opening, c.before_in, c.before_out, c.in, c.out), c.totals);
  }
}

// The minus sign counts towards the ten characters, so "-8,000" gets four spaces; the last amount
// is wider than ten and must come out uncut.
TEST(CashBookRows, AmountText) {
  const std::pair<Yen, const char*> cases[] = {
      {0, "         0"}, {107000, "   107,000"}, {-8000, "    -8,000"}, {3000000000, "3,000,000,000"}};
  for (const auto& [amount, text] : cases) EXPECT_EQ(CashAmountText(amount), text) << amount;
}

}  // namespace
}  // namespace app
