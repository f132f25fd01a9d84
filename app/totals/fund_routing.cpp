#include "app/totals/fund_routing.h"

#include "app/core/flag_is.h"

namespace app {

namespace {

constexpr int kReceiptAdjustment = 11;  // debits to "-1011"
constexpr int kReceiptCarried = 14;     // debits to "-1020"
constexpr int kPaymentAdjustment = 12;  // credits to "-0020"
constexpr int kPaymentAccrued = 13;     // credits to "-0011"
constexpr int kPaymentOther = 18;       // credits to "-0012"

constexpr int kFundAccount = 10;            // its movement reaches "#0020"
constexpr int kFundAccountSubtracted = 20;  // the same, its balance subtracted

std::optional<std::size_t> OwnLine(const TCodeFundLines& own, int side) {
  return side == kFundPayments ? own.payments : own.receipts;
}

// A fund account's movement reaches the statement through the carried
// funds rather than through a line of its own.
bool ReachesCarriedFunds(const TRoutedAccount& account) {
  return FlagIs(account.FlgH, kFundAccount) || FlagIs(account.FlgH, kFundAccountSubtracted);
}

}  // namespace

std::optional<std::size_t> TFundLineIndex::Find(int side, const std::string& code) const {
  if (code.empty()) return std::nullopt;
  const auto found = by_side_code.find({side, code});
  return found == by_side_code.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

TCodeFundLines CodeFundLinesOf(const TFundLineIndex& lines, const std::string& code) {
  return {lines.Find(kFundPayments, code), lines.Find(kFundReceipts, code)};
}

TFundRoute RouteFundLine(const TFundLineIndex& lines, const std::string& lcode, const std::string& rcode,
                         bool unequal, const TRoutedAccount& l, const TRoutedAccount& r) {
  return RouteFundLine(lines, lcode, rcode, CodeFundLinesOf(lines, lcode), CodeFundLinesOf(lines, rcode), unequal, l,
                       r);
}

TFundRoute RouteFundLine(const TFundLineIndex& lines, const std::string& lcode, const std::string& rcode,
                         const TCodeFundLines& lfund, const TCodeFundLines& rfund, bool unequal,
                         const TRoutedAccount& l, const TRoutedAccount& r) {
  const int lh = l.FlgH.value_or(0), rh = r.FlgH.value_or(0);
  const int lb = l.FlgB.value_or(0), rb = r.FlgB.value_or(0);

  // The fund side of each account: the debit prefers its payments line,
  // the credit its receipts line.
  bool forced = unequal;
  std::optional<int> fl, fr;
  if (lfund.payments) fl = kFundPayments;
  else if (lfund.receipts) fl = kFundReceipts;
  if (rfund.receipts) fr = kFundReceipts;
  else if (rfund.payments) fr = kFundPayments;
  if (lh == kReceiptAdjustment || lh == kReceiptCarried) fl = kFundReceipts, forced = true;
  if (rh == kPaymentAccrued || rh == kPaymentOther || rh == kPaymentAdjustment) fr = kFundPayments, forced = true;

  // A move between two accounts of the same kind, such as a transfer
  // between two fund accounts, moves no funds.
  if (lh > 0 && lh == rh) return {};
  const bool debit_unlined = !forced && !l.FlgG && !fl;
  const bool credit_unlined = !forced && !r.FlgG && !fr;
  if (debit_unlined || credit_unlined) {
    // Against a fund account the line still moves funds: the fund account's
    // movement reaches the carried funds, so the other side's amount, which
    // no fund line takes, is booked nowhere but listed as unrouted rather
    // than left out of the statement without a word. An account the chart
    // does not hold (rows a breakdown leaves out) is not told.
    const TRoutedAccount& unlined = debit_unlined ? l : r;
    const TRoutedAccount& other = debit_unlined ? r : l;
    if (debit_unlined == credit_unlined || !FlagIs(other.FlgG, 1) || !unlined.FlgB) return {};
    TFundRoute route;
    route.counts = true;
    route.through_funds = true;
    if (debit_unlined)
      route.debit = {kFundPayments, std::nullopt, lcode, 0};
    else
      route.credit = {kFundReceipts, std::nullopt, rcode, 0};
    return route;
  }
  const bool funds = FlagIs(l.FlgG, 1) || FlagIs(r.FlgG, 1) || forced;
  bool ordinary = false;
  if ((lb == 2 || rb == 2) && fl && fr) {
    if (!funds && lb == 2 && rb == 1) return {};
  } else if (funds) {
    ordinary = true;
  } else {
    return {};
  }

  TFundRoute route;
  route.counts = true;
  route.through_funds = ordinary;
  // Debit side: its own line, or the receipts' adjustment and carried lines.
  if (fl) {
    std::string target = lcode;
    if (*fl == kFundReceipts) {
      if (lh == kReceiptAdjustment && lines.Has(kFundReceipts, "-1011")) target = "-1011";
      if (lh == kReceiptCarried && !FlagIs(r.FlgG, 1) && lines.Has(kFundReceipts, "-1020")) target = "-1020";
    }
    route.debit = {fl, target == lcode ? OwnLine(lfund, *fl) : lines.Find(*fl, target), target, 0};
  }
  // Credit side: an account linked by `FlgH` 21 to 29 books on the line of
  // that `FlgH`, and nowhere when the chart has none.
  if (ordinary && rh > 20 && rh < 30) {
    const auto found = lines.by_flgh.find(rh);
    route.credit = {kFundReceipts, found == lines.by_flgh.end() ? std::nullopt : std::optional<std::size_t>(found->second),
                    "", rh};
  } else if (fr) {
    std::string target = rcode;
    if (*fr == kFundPayments) {
      const char* pseudo = rh == kPaymentAccrued ? "-0011"
                           : rh == kPaymentOther ? "-0012"
                           : rh == kPaymentAdjustment ? "-0020"
                                                      : nullptr;
      if (pseudo && lines.Has(kFundPayments, pseudo)) target = pseudo;
    }
    route.credit = {fr, target == rcode ? OwnLine(rfund, *fr) : lines.Find(*fr, target), target, 0};
  }
  // A side that takes no line while the other side reaches the statement
  // (a fund side of its own, listed in turn when its line is missing, or
  // the carried funds) leaves the statement short by its amount: it is
  // given a side without a line, so that the amount is listed rather than
  // lost without a word. That holds whatever made the line count: a fund
  // account, an accrual's pseudo line, a compound voucher. An account the
  // chart does not hold (the empty side of a compound line) is not told.
  const bool debit_reaches = route.debit.side || ReachesCarriedFunds(l);
  const bool credit_reaches = route.credit.side || ReachesCarriedFunds(r);
  if (!debit_reaches && credit_reaches && l.FlgB) route.debit = {kFundPayments, std::nullopt, lcode, 0};
  if (!credit_reaches && debit_reaches && r.FlgB) route.credit = {kFundReceipts, std::nullopt, rcode, 0};
  return route;
}

}  // namespace app
