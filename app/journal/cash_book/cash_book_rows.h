#pragma once
// The cash and deposit book's rows and how they map to and from the journal:
// a row is a single-line entry of which one side is the chosen cash account
// (a receipt when the cash is debited, a payment when it is credited), the
// other side being the counter account. Also the checks a row passes before
// it is written, and the four amounts of the bottom panel.

#include <optional>
#include <vector>

#include "app/journal/entry/voucher_line.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// A row of the work table `InputMoto`.
struct TCashRow {
  int SNo = 0;
  int Sub_No = 0;
  platform::TDateTime hizuke = 0;
  Cp932String ACode, AHCode;  // the cash account's side
  Cp932String BCode, BHcode;  // the counter account's side; "???" a failed sub-account
  std::optional<Yen> Okingaku;  // payment: money leaving the cash account
  std::optional<Yen> Ikingaku;  // receipt: money entering it
  Cp932String tekiyou1, tekiyou2;
  int FlgT = 0;
  // The row opens a voucher the cash book numbered and has not stored yet:
  // its number is checked again at the writing.
  bool NewVoucher = false;
};

inline bool operator<(const TCashRow& a, const TCashRow& b) {
  return a.SNo != b.SNo ? a.SNo < b.SNo : a.Sub_No < b.Sub_No;
}

inline const char kInvalidSubAccount[] = "???";

// The row a journal line shows for cash account `cash` and sub-account
// `sub`, none for a line with unequal sides or one not touching `cash`. A
// transfer between sub-accounts of `cash` shows as a receipt under the debit
// side's sub-account and a payment under the credit side's; a line whose
// two sub-accounts both equal `sub` gets both amounts.
std::optional<TCashRow> LoadRow(const VoucherLine& line, const Cp932String& cash, const Cp932String& sub);

// The journal fields a row writes: codes and amounts by the payment, then
// the receipt mapping; the number, date, descriptions and department. The
// tax classes and the marks are left as `into` holds them.
void WriteRow(const TCashRow& row, VoucherLine& into);

// Why a row may not be written.
enum class TCashRowStop {
  None,
  Incomplete,         // no date, cash account or counter account, or no amount
  InvalidSubAccount,  // "???"
  BothAmounts,        // receipt and payment with different amounts
  BeforeFiscalStart,
};

TCashRowStop CheckRowForWrite(const TCashRow& row, platform::TDateTime fiscal_start);

// The message of a stop, preceded by "voucher-line" (CP932).
Cp932String CashRowStopMessage(const TCashRow& row, TCashRowStop stop);

// The bottom panel: the amount carried into the period, the receipts and
// payments in it and the balance, as whole yen of 64 bits.
struct TCashTotals {
  Yen Carried = 0;
  Yen Receipts = 0;
  Yen Payments = 0;
  Yen Balance = 0;
  friend bool operator==(const TCashTotals&, const TCashTotals&) = default;
};

// `opening` + debits − credits before the period, then the period's.
TCashTotals CashTotals(Yen opening, Yen debits_before, Yen credits_before, Yen receipts, Yen payments);

// "%10.0n": right-aligned in ten characters with thousands separators.
std::string CashAmountText(Yen amount);

}  // namespace app
