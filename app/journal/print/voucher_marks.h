#pragma once
// The receipt, payment and transfer marks of the slip with kind marks: each
// line of a voucher is classed by its two accounts' balance-sheet or
// activity flag (`FlgB`) and side (`FlgC`), and a voucher shows the marks of
// all its lines together. This is another reading than the voucher kind
// that titles the other forms (the fund flag, `voucher_pages.h`).

#include <map>
#include <optional>
#include <string>

#include "platform/os/cp932.h"

namespace app {

// Mark bits.
inline constexpr unsigned kReceiptMark = 1;   // 入金
inline constexpr unsigned kPaymentMark = 2;   // 出金
inline constexpr unsigned kTransferMark = 4;  // 振替

// An account's flags in the chart: `FlgB` 1 balance sheet, 2 activity;
// `FlgC` 0 debit side, 1 credit side.
struct TAccountClass {
  int FlgB = 0;
  int FlgC = 0;
};

// The class a side counts as: an empty code as a debit-side balance-sheet
// account, a code missing from the chart as nothing.
std::optional<TAccountClass> SideClass(const platform::Cp932String& code,
                                       const std::map<std::string, TAccountClass>& chart);

// The marks of one line. A side with no class (an account missing from the
// chart) makes the line mark nothing, rather than borrowing another
// account's flags.
unsigned LineMarks(const std::optional<TAccountClass>& debit, const std::optional<TAccountClass>& credit);

// The marks of every voucher in the print table `WTBL8`, by voucher number,
// from the data folder's chart.
std::map<int, unsigned> ReadVoucherMarks();

}  // namespace app
