/*
 * Turns voucher lines into numbered page rows and makes the rows of a voucher agree on a kind.
 * VoucherKind works first, on one line's two accounts. FillVoucherPages then builds the rows, and
 * the two later passes change them in place: HarmoniseKinds compares kinds by voucher number from
 * the end, and HeadLeadingFillers relies on the page numbers and filler flags set by the fill.
 */
#include "app/journal/print/voucher_pages.h"

#include <map>

namespace app {

bool TDeptZeroSelection::Takes(int flgT) const {
  if (flgT == 0) return IncludeApportioned;
  // The range check comes before the index, so a missing flag passed as -1 or a department above
  // 21 is simply not taken.
  return flgT >= 1 && flgT < static_cast<int>(F1.size()) && F1[flgT] == 1;
}

std::vector<TPrintLine> FillVoucherPages(const std::vector<TPrintLine>& lines, int slots,
                                         const TDeptZeroSelection* selection) {
  const bool fillers = slots != 0;
  const int count = fillers ? slots : kVoucherLineCount;
  std::vector<TPrintLine> rows;
  std::optional<int> last_number;
  int page = 0;
  std::size_t i = 0;
  // A line's slot is always within 1..count, so every page takes at least
  // the line that starts it: the loop always ends.
  auto slot_of = [count](const TPrintLine& line) {
    const int sub = line.Sub_No.value_or(0);
    // The second modulo brings Sub_No 0 into range: on 7 slots, -1 % 7 is -1, adding 7 gives 6, so
    // slot 7. Sub_No 8 gives slot 1.
    return (((sub - 1) % count) + count) % count + 1;
  };
  while (i < lines.size()) {
    if (selection && !selection->Takes(lines[i].FlgT.value_or(-1))) {
      ++i;
      continue;
    }
    ++page;
    for (int j = 1; j <= count; ++j) {
      if (i < lines.size() && slot_of(lines[i]) == j) {
        TPrintLine row = lines[i];
        row.SNo1 = page;
        row.SNo2 = j;
        row.Filler = false;
        last_number = row.SNo;
        rows.push_back(row);
        ++i;
      } else if (fillers) {
        TPrintLine filler;
        filler.SNo1 = page;
        filler.SNo2 = j;
        filler.SNo = last_number;
        filler.Filler = true;
        rows.push_back(filler);
      }
    }
  }
  return rows;
}

std::optional<int> VoucherKind(std::optional<int> debit_fund_flag, std::optional<int> credit_fund_flag,
                               bool kind_display) {
  if (!kind_display) return kTransferVoucher;
  std::optional<int> kind;
  if (debit_fund_flag && *debit_fund_flag != 1) kind = kPaymentVoucher;
  // Tests whether a kind is present, not its value, because kPaymentVoucher is 0: flags 0 and 0
  // give a transfer.
  if (credit_fund_flag && *credit_fund_flag != 1) kind = kind ? kTransferVoucher : kReceiptVoucher;
  return kind;
}

void HarmoniseKinds(std::vector<TPrintLine>& rows) {
  std::map<int, int> reference;  // by voucher number
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const int number = row->SNo.value_or(0);
    auto found = reference.find(number);
    if (found == reference.end()) {
      // A blank row met before any kind of its voucher sets nothing and stays blank.
      if (row->FlgC) reference[number] = *row->FlgC;
    } else if (row->FlgC != found->second) {
      row->FlgC = kTransferVoucher;
    }
  }
}

void HeadLeadingFillers(std::vector<TPrintLine>& rows) {
  std::size_t start = 0;
  while (start < rows.size()) {
    std::size_t end = start;
    while (end < rows.size() && rows[end].SNo1 == rows[start].SNo1) ++end;
    std::size_t first_real = start;
    while (first_real < end && rows[first_real].Filler) ++first_real;
    if (first_real < end) {
      for (std::size_t k = start; k < first_real; ++k) {
        rows[k].SNo = rows[first_real].SNo;
        rows[k].hizuke = rows[first_real].hizuke;
        rows[k].FlgC = rows[first_real].FlgC;
      }
    }
    start = end;
  }
}

}  // namespace app
