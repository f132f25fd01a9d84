#pragma once
// The import of the social-welfare product's vouchers, budgets and opening
// balances into one department, shared by the direct and the converter
// route. Everything is read and mapped first; then the numbers are checked
// against the other departments' lines, and only then the department's
// lines and amounts are replaced in one transaction, so that a refusal or
// an error leaves the department as it was.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/journal/entry/voucher_line.h"

namespace kura {
class TKuraDatabase;
}

namespace app {

// How a written line gets its voucher number: the product's number within
// the department's block of 10000, or a running number from the block's
// first that steps on whenever the product's voucher changes.
enum class TLinkNumbering { ProductNumber, Running };

// What a run did, for its closing message.
struct TLinkImportTally {
  int Imported = 0, Skipped = 0, EmptyCode = 0;
  std::vector<int> DeptZeroBreaks;  // product voucher numbers
};

// Product lines of one product department, in the order they are visited.
struct TProductJournal {
  int ProductDept = 0;
  std::vector<VoucherLine> Lines;
};

struct TMappedJournal {
  std::vector<VoucherLine> Lines;
  std::vector<int> ProductNumbers;  // beside Lines
  TLinkImportTally Tally;
};

// Maps the product's lines into department `dept` through the account links
// (product code → school code). A line with equal amounts and an unlinked
// side is skipped with `on_skip` called (product number, credit code).
TMappedJournal MapProductLines(const std::vector<TProductJournal>& product,
                               const std::map<Cp932String, Cp932String>& account_links, int dept,
                               TLinkNumbering numbering,
                               const std::function<void(int, const Cp932String&)>& on_skip);

// The product voucher numbers of department-0 lines that break its rule:
// single entries only, each with an apportionable account (kamoku.A00 100).
std::vector<int> DeptZeroBreaks(const TMappedJournal& mapped);

// A message (UTF-8) naming the numbers the lines would take that are held by
// another department's lines or twice within the import; empty when none.
std::string FindKeyClashes(const std::vector<VoucherLine>& lines, int dept);

// A message (UTF-8) naming each mapped line that breaks the books' rules of
// the data folder's chart (by the product's voucher and line number, and
// this program's field), or empty when every voucher obeys them.
std::string FindRuleBreaches(const TMappedJournal& mapped);

// The thirteen budget columns of a per-department chart row.
inline constexpr std::array<const char*, 11> kBudgetAmountFields = {
    "当初予算", "補正額１", "補正額２", "補正額３", "補正額４", "補正額５",
    "予算",     "前年度予算", "予算増減額", "次年度予算", "予算増減額２"};
struct TBudgetColumns {
  std::array<std::optional<double>, 11> Amounts{};
  Cp932String Note1, Note2;
  void Clear() { *this = TBudgetColumns{}; }
  // Each amount plus `other`'s, an empty value counting as 0; the notes
  // taken from `other`.
  void Add(const TBudgetColumns& other);
};

// The receiving department's rows of Mkamoku2 (by SNo) and Mkamoku (by code).
struct TDeptChartRows {
  struct Fund {
    Cp932String code;
    TBudgetColumns Budget;
  };
  struct Account {
    std::optional<int> FlgB;
    TBudgetColumns Budget;
    std::optional<double> Opening, LastYear;  // 期首繰越, 前年実績
  };
  std::map<int, Fund> Funds;
  std::map<Cp932String, Account> Accounts;
  // Each fund line's budget over the account of its code (last SNo wins).
  void CopyFundsToAccounts();
};
TDeptChartRows ReadDeptChartRows(int dept);

// A budget row of a product chart (its SNo or code, and its columns).
struct TProductBudget {
  int SNo = 0;
  Cp932String code;
  TBudgetColumns Budget;
  std::optional<double> Opening;
};
// The rows of `table` in `database` with `dept_field` = `dept`.
std::vector<TProductBudget> ReadProductBudgets(const std::string& database, const std::string& table,
                                               const std::string& dept_field, int dept, bool fund);

// What one run writes: the department's journal replaced by `Lines` (when
// `Journal`), its chart rows written back (when `Chart`).
struct TDeptImportPlan {
  int Dept = 0;
  bool Journal = false;
  std::vector<VoucherLine> Lines;
  std::optional<TDeptChartRows> Chart;
};
// In one transaction of the data folder; `after_line` is called after each
// appended line (a test stops the run there).
void ApplyDeptImport(kura::TKuraDatabase& database, const TDeptImportPlan& plan,
                     const std::function<void(std::size_t)>& after_line = {});

// The run's closing message (UTF-8).
std::string TallyMessage(const TLinkImportTally& tally);

// The skip message of an equal-amount line with an unlinked side (UTF-8).
std::string SkipMessage(int product_number, const Cp932String& credit_code);

}  // namespace app
