#pragma once
// The books' rules (VoucherRules) applied by every writer that stores many
// lines at once: the imports, the load, the code replacement, the department
// exchange and the cash book. The lines a writer would leave in the journal
// are grouped into vouchers by number and checked whole; each breach names
// the line and the field at fault, so that the writer can refuse before it
// changes anything and tell the user where to look.

#include <array>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/journal/entry/voucher_line.h"

namespace app {

// The fields of `denpyou1` as the user knows them, in the stored order
// (column 1 `SNo` … column 17 `FlgW`).
inline constexpr std::array<const char*, 17> kJournalFieldNames = {
    "伝票番号", "行番号", "日付",       "借方科目",   "貸方科目", "借方補助", "貸方補助", "借方金額", "貸方金額",
    "摘要1",    "摘要2",  "借方税区分", "貸方税区分", "部門",     "決算整理", "未決",     "FlgW"};

// One broken rule: the line (its place in the checked list), the field
// (1 to 17) and why, in UTF-8 ("は科目にないコードです。").
struct TJournalBreach {
  std::size_t Index = 0;
  int Column = 0;
  std::string Why;
};

// The chart, fiscal start and tax classes of one data folder's books.
class TJournalRules {
 public:
  // The accounts of `kamoku`, `Head.会計期首` and the tax classes of
  // `database` ("AAA", or a database component's name).
  static TJournalRules Of(const std::string& database);
  TJournalRules(TVoucherAccountLookup accounts, platform::TDateTime fiscal_start, TTaxClassSet tax_classes = {});

  // Every breach of the vouchers that `lines` make (lines of one `SNo` are one
  // voucher), in the order of the lines.
  std::vector<TJournalBreach> Check(const std::vector<VoucherLine>& lines) const;
  // Whether `code` is an account of the chart.
  bool KnowsAccount(const Cp932String& code) const;
  // The chart's accounts with their sub-accounts, for a writer's own checks.
  const TVoucherAccountLookup& Accounts() const { return accounts_; }
  // The tax classes a side may carry, as Check holds them.
  const TTaxClassSet& TaxClasses() const { return tax_classes_; }

 private:
  TVoucherAccountLookup accounts_;
  TTaxClassSet tax_classes_;
  VoucherRules rules_;
};

// The tax classes of `database`'s books: those of its tax-class table
// `syohizei` and those its tax method (`Head.PM3`) names.
std::set<int> TaxClassesOf(const std::string& database);

// The value of column `column` (1 to 17) of `line` as the user would read it.
std::string JournalFieldText(const VoucherLine& line, int column);

// Where a breach of `line` in field `column` lies, as the user looks it up:
// "伝票番号 10025 の 2 行目の借方金額「5,000」". UTF-8.
std::string JournalBreachPlace(const VoucherLine& line, int column);

// One message for `breaches`: each on its own line as `where(index, column)`
// (the place and the value at fault, "3 行目の 4 列目（借方科目）「99999」")
// + "：" + why, at most the first 20 and then how many more. UTF-8.
std::string JournalBreachText(const std::vector<TJournalBreach>& breaches,
                              const std::function<std::string(std::size_t index, int column)>& where);

// The breaches that a change of stored lines brings: those of `after` that
// `before` (the same lines before the change, in the same order) did not
// have, so that a change may mend a voucher without mending all of it. One
// message naming each line by its voucher and line number; empty when none.
std::string NewJournalBreachText(const TJournalRules& rules, const std::vector<VoucherLine>& before,
                                 const std::vector<VoucherLine>& after);
// The same breaches one by one (`Index` into `after`), for a writer that
// marks the fields at fault.
std::vector<TJournalBreach> NewJournalBreaches(const TJournalRules& rules, const std::vector<VoucherLine>& before,
                                               const std::vector<VoucherLine>& after);

}  // namespace app
