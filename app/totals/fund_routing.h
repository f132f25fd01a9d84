#pragma once
// Which fund lines a journal line books on. The fund totals and the
// department breakdown route a line by the same rules, so that a line
// lands on the same fund line in both.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace app {

// The two sides of the fund chart (its `FlgC`).
constexpr int kFundPayments = 0;
constexpr int kFundReceipts = 1;

// The fund-line look-ups: the first line of each (`FlgC`, `code`), and of
// each `FlgH`, in (`FlgC`, `code`) order.
struct TFundLineIndex {
  std::map<std::pair<int, std::string>, std::size_t> by_side_code;
  std::map<int, std::size_t> by_flgh;

  std::optional<std::size_t> Find(int side, const std::string& code) const;
  bool Has(int side, const std::string& code) const { return Find(side, code).has_value(); }
};

// What the routing reads of an account of the chart.
struct TRoutedAccount {
  std::optional<int> FlgB, FlgG, FlgH;
};

// One side of a journal line: the fund side it touches (none: it books on
// no fund line) and the line it books on (none: unrouted, with the code
// and `FlgH` that were sought).
struct TFundSide {
  std::optional<int> side;
  std::optional<std::size_t> line;
  std::string target;
  int sought_flgh = 0;
};

struct TFundRoute {
  bool counts = false;  // the line moves funds at all
  // The line counts through a fund account or unequal amounts rather than
  // as an activity line with both sides on fund lines; the fund ledger
  // joins the descriptions of such sides.
  bool through_funds = false;
  TFundSide debit, credit;
};

// Routes a line with the debit account `lcode` and the credit account
// `rcode`; `unequal` marks a line whose two amounts differ (part of a
// compound voucher, which always counts as touching funds). A side that
// takes no fund line while the line moves funds (the other side reaches
// the statement through a line or the carried funds) gives a side without
// a line, so that its amount is listed rather than lost.
TFundRoute RouteFundLine(const TFundLineIndex& lines, const std::string& lcode, const std::string& rcode,
                         bool unequal, const TRoutedAccount& l, const TRoutedAccount& r);

// An account code's own fund lines on each side (Find), for a router of
// many lines that looks them up once per code.
struct TCodeFundLines {
  std::optional<std::size_t> payments, receipts;
};
TCodeFundLines CodeFundLinesOf(const TFundLineIndex& lines, const std::string& code);

// The same route, with the two codes' own fund lines already looked up.
TFundRoute RouteFundLine(const TFundLineIndex& lines, const std::string& lcode, const std::string& rcode,
                         const TCodeFundLines& lfund, const TCodeFundLines& rfund, bool unequal,
                         const TRoutedAccount& l, const TRoutedAccount& r);

}  // namespace app
