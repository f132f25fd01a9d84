/*
 * Converts between journal lines, which have a debit and a credit side, and cash book rows, which
 * have a cash side and a counter side. LoadRow decides from the cash account and sub-account which
 * side is which, and WriteRow turns the row back into debit and credit. CheckRowForWrite belongs
 * before WriteRow, which does not itself refuse a row with two different amounts. The remaining
 * functions word the stops and compute and format the totals.
 */
#include "app/journal/cash_book/cash_book_rows.h"

#include <string>

#include "app/core/amount_text.h"
#include "app/core/text_helpers.h"

namespace app {

namespace cash_rows_parts {

void ReceiptFrom(const VoucherLine& line, TCashRow& row) {
  row.ACode = line.Lcode;
  row.AHCode = line.LHcode;
  row.BCode = line.Rcode;
  row.BHcode = line.RHcode;
  row.Ikingaku = line.Lkingaku;
}

// The debit amount serves for the payment too, because LoadRow lets only lines with equal sides
// through. The receipt is left untouched, which lets one row hold both amounts.
void PaymentFrom(const VoucherLine& line, TCashRow& row) {
  row.ACode = line.Rcode;
  row.AHCode = line.RHcode;
  row.BCode = line.Lcode;
  row.BHcode = line.LHcode;
  row.Okingaku = line.Lkingaku;
}

}  // namespace cash_rows_parts

using namespace cash_rows_parts;

std::optional<TCashRow> LoadRow(const VoucherLine& line, const Cp932String& cash, const Cp932String& sub) {
  if (!line.SingleEntry()) return std::nullopt;
  // Only the line's codes are trimmed for comparing, so `cash` and `sub` must come without
  // padding; the row receives the codes as the line holds them.
  const Cp932String debit = TrimSpaces(line.Lcode), credit = TrimSpaces(line.Rcode);
  if (debit != cash && credit != cash) return std::nullopt;
  TCashRow row;
  row.SNo = line.SNo;
  row.Sub_No = line.Sub_No;
  row.hizuke = line.hizuke;
  row.tekiyou1 = line.tekiyou1;
  row.tekiyou2 = line.tekiyou2;
  row.FlgT = line.FlgT;
  // With the cash account on one side only, that side alone decides. `sub` is not consulted, so a
  // row of another sub-account is returned as well, with its own code in AHCode.
  if (debit != credit) {
    if (debit == cash)
      ReceiptFrom(line, row);
    else
      PaymentFrom(line, row);
    return row;
  }
  // Both sides are the cash account here, so only the sub-accounts can tell receipt from payment.
  const bool receipt = TrimSpaces(line.LHcode) == sub, payment = TrimSpaces(line.RHcode) == sub;
  if (!receipt && !payment) {
    // A transfer between two other sub-accounts: the debit side's row, which
    // the screen keeps unseen under that sub-account.
    ReceiptFrom(line, row);
    return row;
  }
  if (receipt) ReceiptFrom(line, row);
  if (payment) {
    const std::optional<Yen> receipt_amount = row.Ikingaku;
    PaymentFrom(line, row);
    if (receipt) row.Ikingaku = receipt_amount;
  }
  return row;
}

void WriteRow(const TCashRow& row, VoucherLine& into) {
  into.SNo = row.SNo;
  into.Sub_No = row.Sub_No;
  into.hizuke = row.hizuke;
  // The tests ask whether an amount is present, not whether it is nonzero. With neither present,
  // `into` keeps its codes and amounts.
  if (row.Okingaku) {
    into.Lcode = row.BCode;
    into.LHcode = row.BHcode;
    into.Rcode = row.ACode;
    into.RHcode = row.AHCode;
    into.Lkingaku = into.Rkingaku = row.Okingaku;
  }
  // Coming second, the receipt overrides the payment: a row with 700 in both is written with the
  // cash account debited.
  if (row.Ikingaku) {
    into.Lcode = row.ACode;
    into.LHcode = row.AHCode;
    into.Rcode = row.BCode;
    into.RHcode = row.BHcode;
    into.Lkingaku = into.Rkingaku = row.Ikingaku;
  }
  into.tekiyou1 = row.tekiyou1;
  into.tekiyou2 = row.tekiyou2;
  into.FlgT = row.FlgT;
}

// The first failing check gives the reason, so a row lacking its counter account is reported as
// incomplete even if its date is also too early. An amount of zero counts as present, and a date
// equal to the fiscal start passes.
TCashRowStop CheckRowForWrite(const TCashRow& row, platform::TDateTime fiscal_start) {
  if (row.hizuke == 0 || TrimSpaces(row.ACode).empty() || TrimSpaces(row.BCode).empty() ||
      (!row.Okingaku && !row.Ikingaku))
    return TCashRowStop::Incomplete;
  if (TrimSpaces(row.BHcode).bytes() == kInvalidSubAccount) return TCashRowStop::InvalidSubAccount;
  // Written as a receipt, the payment would be lost without a word.
  if (row.Okingaku && row.Ikingaku && *row.Okingaku != *row.Ikingaku) return TCashRowStop::BothAmounts;
  if (row.hizuke < fiscal_start) return TCashRowStop::BeforeFiscalStart;
  return TCashRowStop::None;
}

Cp932String CashRowStopMessage(const TCashRow& row, TCashRowStop stop) {
  const std::string key = std::to_string(row.SNo) + "-" + std::to_string(row.Sub_No);
  switch (stop) {
    case TCashRowStop::None: return {};
    case TCashRowStop::Incomplete: return Cp932String::FromUtf8(key + "は伝票が不備です。");
    case TCashRowStop::InvalidSubAccount: return Cp932String::FromUtf8(key + "補助科目コードが不正です。");
    case TCashRowStop::BothAmounts: return Cp932String::FromUtf8(key + "収入と支出の両方に金額があります。");
    case TCashRowStop::BeforeFiscalStart:
      return Cp932String::FromUtf8(key + "会計期首よりも古い年月日になっていますので、訂正してください。");
  }
  return {};
}

// Example: 100,000 + 30,000 - 20,000 carries 110,000; with receipts of 5,000 and payments of 8,000
// the balance is 107,000.
TCashTotals CashTotals(Yen opening, Yen debits_before, Yen credits_before, Yen receipts, Yen payments) {
  TCashTotals totals;
  totals.Carried = opening + debits_before - credits_before;
  totals.Receipts = receipts;
  totals.Payments = payments;
  totals.Balance = receipts + totals.Carried - payments;
  return totals;
}

std::string CashAmountText(Yen amount) {
  std::string grouped = AmountShownText(amount).bytes();
  // Ten is a minimum width: "107,000" gets three spaces in front, while "3,000,000,000" has 13
  // characters and stays whole.
  if (grouped.size() < 10) grouped = std::string(10 - grouped.size(), ' ') + grouped;
  return grouped;
}

}  // namespace app
