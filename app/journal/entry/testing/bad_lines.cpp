/*
 * Pairs each kind of bad line with the text of its refusal, and builds the voucher line that
 * provokes it. A test walks the table and passes each entry to the builder, which reads only its
 * `Kind`. The texts in the table and the values set in the switch are written separately, so a new
 * or changed case must be kept in step in both.
 */
#include "app/journal/entry/testing/bad_lines.h"

namespace app::testing {

const std::vector<TBadLine>& BadLines() {
  static const std::vector<TBadLine> lines = {
      {TBadLineKind::TotalAccount, "a total account", 4, "50200",
       "見出しか合計の科目ですので、仕訳には使えません。"},
      {TBadLineKind::BeforeFiscalStart, "a date before the fiscal start", 3, "2024/03/31", "会計期首よりも古い日付です。"},
      {TBadLineKind::UnknownAccount, "an unknown code", 4, "99999", "科目にないコードです。"},
      {TBadLineKind::UnknownSubAccount, "an unknown sub-account", 6, "999", "この科目の補助科目にないコードです。"},
      {TBadLineKind::NoTaxClass, "a class that is no class", 12, "15", "税区分にない区分です。"},
      {TBadLineKind::Unbalanced, "an unbalanced voucher", 1, nullptr,
       "この伝票は借方合計 1,000 と貸方合計 999 が一致しません。"},
  };
  return lines;
}

VoucherLine BadVoucherLine(const TBadLine& bad, int sno, int dept) {
  VoucherLine line;
  line.SNo = sno;
  line.Sub_No = 1;
  platform::TryEncodeDate(2024, 5, 1, line.hizuke);
  line.Lcode = Cp932String(kGoodDebit);
  line.Rcode = Cp932String(kGoodCredit);
  line.Lkingaku = line.Rkingaku = kGoodAmount;
  line.FlgT = dept;
  switch (bad.Kind) {
    case TBadLineKind::TotalAccount: line.Lcode = Cp932String("50200"); break;
    case TBadLineKind::BeforeFiscalStart: platform::TryEncodeDate(2024, 3, 31, line.hizuke); break;
    case TBadLineKind::UnknownAccount: line.Lcode = Cp932String("99999"); break;
    // The debit moves to 10120 first, because that account has the sub-accounts 001 and 002, so
    // that 999 is an unknown code there.
    case TBadLineKind::UnknownSubAccount:
      line.Lcode = Cp932String("10120");
      line.LHcode = Cp932String("999");
      break;
    case TBadLineKind::NoTaxClass: line.LflgS = 15; break;
    case TBadLineKind::Unbalanced: line.Rkingaku = 999; break;
  }
  return line;
}

}  // namespace app::testing
