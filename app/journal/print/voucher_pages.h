#pragma once
// The voucher print's pages: voucher lines laid into pages of a fixed
// number of line slots (a line at slot ((Sub_No − 1) mod N) + 1, blank
// filler rows in the gaps), the voucher kind of a line (payment, receipt,
// transfer) and the harmonisation that makes a voucher's lines agree on it.
// Pure computations over rows; the print table is written from their result.

#include <array>
#include <optional>
#include <vector>

#include "app/journal/entry/voucher_line.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

// Voucher kinds (`FlgC`).
inline constexpr int kPaymentVoucher = 0;
inline constexpr int kReceiptVoucher = 1;
inline constexpr int kTransferVoucher = 2;

// One row of the print table `WTBL8`.
struct TPrintLine {
  int SNo1 = 0, SNo2 = 0;
  std::optional<int> SNo;      // a filler before any line has none
  std::optional<int> Sub_No;   // blank on fillers
  platform::TDateTime hizuke = 0;
  Cp932String Lcode, Rcode, LHcode, RHcode;
  Cp932String Lkamoku, Rkamoku, LHkamoku, RHkamoku;
  std::optional<Yen> Lkingaku, Rkingaku;
  Cp932String tekiyou1, tekiyou2;
  Cp932String Bumonmei;
  Cp932String LflgS, RflgS;
  std::optional<int> FlgT, FlgU, FlgV, FlgW;
  std::optional<int> FlgC;
  bool Filler = false;
};

// Which lines the whole corporation's print takes: the departments whose
// `BUMON.F1` is 1 (entry d for department d, 0 for a missing row) and,
// with `IncludeApportioned`, the automatically apportioned lines.
struct TDeptZeroSelection {
  std::array<int, 22> F1{};
  bool IncludeApportioned = false;
  bool Takes(int flgT) const;
};

// Lays `lines` (in the query's order) into pages of `slots` slots, from page
// 1 on; `slots` 0 means 20 slots without filler rows. With `selection` (the
// whole corporation), a line that would start a page and is not taken is
// skipped.
std::vector<TPrintLine> FillVoucherPages(const std::vector<TPrintLine>& lines, int slots,
                                         const TDeptZeroSelection* selection);

// The kind of a line from its accounts' fund flags (`kamoku.FlgG`, nothing
// for an account not in the chart or no account); without the kind display
// every line is a transfer.
std::optional<int> VoucherKind(std::optional<int> debit_fund_flag, std::optional<int> credit_fund_flag,
                               bool kind_display);

// Read from the last row back, a voucher's first row with a kind sets it;
// its earlier rows of another kind (blank included) become transfers.
void HarmoniseKinds(std::vector<TPrintLine>& rows);

// A page whose first slot is a filler takes its heading (number, date and
// kind) from the first real line of the page, so that it does not read as
// the previous voucher's.
void HeadLeadingFillers(std::vector<TPrintLine>& rows);

}  // namespace app
