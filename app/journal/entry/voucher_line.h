#pragma once
// One line of the journal `denpyou1`, the rules every stored voucher obeys
// and how a new voucher gets its number. Every writer of vouchers checks a
// voucher with VoucherRules before it stores it, so that the totals, the
// ledgers and the statements can rely on what they read.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/amount_text.h"
#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// The highest line number of a voucher (the entry screen's 20 lines).
inline constexpr int kVoucherLineCount = 20;

// How many numbers a new voucher tries when other writers took the next
// ones: enough for a busy office, never an endless walk.
inline constexpr int kNumberTries = 20;
// The bytes a line's description holds.
inline constexpr std::size_t kDescriptionBytes = 40;

// A row of `denpyou1`. An empty amount is no amount at all, which is not the
// same as 0: a side with an amount of 0 still counts as a side.
struct VoucherLine {
  int SNo = 0;
  int Sub_No = 0;
  platform::TDateTime hizuke = 0;
  Cp932String Lcode, Rcode;    // account codes, empty when the side is absent
  Cp932String LHcode, RHcode;  // sub-account codes
  std::optional<Yen> Lkingaku, Rkingaku;
  Cp932String tekiyou1, tekiyou2;
  std::optional<int> LflgS, RflgS;  // tax classes
  int FlgT = 0;                     // department, 0 apportioned over all
  std::optional<int> FlgU, FlgV;    // 1 adjustment / unsettled; anything else ordinary
  int FlgW = 0;

  bool HasAmount() const { return Lkingaku.has_value() || Rkingaku.has_value(); }
  // Both sides with the same amount.
  bool SingleEntry() const { return Lkingaku && Rkingaku && *Lkingaku == *Rkingaku; }
};

// What the rules need to know of an account of the chart.
struct TVoucherAccount {
  bool KeepsSubAccounts = false;  // kamoku.FlgD 1
  bool Apportionable = false;     // kamoku.A00 100
  // The account's sub-account codes (hojokamoku) when the lookup knows them:
  // a line's sub-account must then be one of them. Null leaves the code
  // unchecked, as a caller that only picks from the list needs no check.
  std::shared_ptr<const std::set<std::string>> SubAccounts{};
  // A heading or total line (kamoku.FlgA other than 0): the statements add
  // its figure up from the posting lines beneath, so a line posted to it
  // would leave the books.
  bool Total = false;
};
// Whether `sub` is one of `account`'s sub-accounts; any code is, when the
// lookup lists none.
bool KnowsSubAccount(const TVoucherAccount& account, const Cp932String& sub);

// The account with `code`, or nothing when the chart has no such account.
using TVoucherAccountLookup = std::function<std::optional<TVoucherAccount>(const Cp932String& code)>;

enum class TVoucherRule {
  LineCount,        // 1 to 20 lines, numbered 1 to 20 once each, each with an amount
  CodeWithAmount,   // a side's code and amount go together
  Balance,          // debits sum to credits
  SubAccount,       // a sub-account exactly when the account keeps them
  BeforeFiscalStart,
  DepartmentZero,   // department 0: single entries on apportionable accounts
  SameOnAllLines,   // date, department and the two marks agree
  Department,       // a department outside 0 to 20
  UnknownAccount,   // a code that is not in the chart
  TotalAccount,     // a heading or total line of the chart
  TaxClass,         // a tax class that is no class
};

struct TVoucherFault {
  TVoucherRule Rule;
  int Sub_No = 0;  // the line at fault, 0 for the voucher as a whole
  friend bool operator==(const TVoucherFault&, const TVoucherFault&) = default;
};

// The tax classes a side may carry (those of the tax-class table and those
// the tax method names); none leaves the classes unchecked, for a caller
// that holds no tax-class table.
using TTaxClassSet = std::optional<std::set<int>>;

// Checks a whole voucher (its stored rows) against the rules; no fault means
// it may be stored.
class VoucherRules {
 public:
  VoucherRules(TVoucherAccountLookup accounts, platform::TDateTime fiscal_start, TTaxClassSet tax_classes = {})
      : accounts_(std::move(accounts)), fiscal_start_(fiscal_start), tax_classes_(std::move(tax_classes)) {}
  std::vector<TVoucherFault> Check(const std::vector<VoucherLine>& lines) const;
  // Whether a side may carry `tax_class` (none is no class at all, and may).
  bool KnowsTaxClass(const std::optional<int>& tax_class) const;

 private:
  TVoucherAccountLookup accounts_;
  platform::TDateTime fiscal_start_;
  TTaxClassSet tax_classes_;
};

// A number for a new voucher, or why there is none (`Error` CP932).
struct TVoucherNumber {
  int Number = 0;
  Cp932String Error;
  bool Ok() const { return Error.empty(); }
};

// The number of department `dept`'s next voucher. `highest` is the highest
// voucher number in the journal (HeadPM1 0) or among the department's
// vouchers (HeadPM1 1), 0 when there is none. Under per-department numbering
// a department that would run past its 9,999 numbers into the next range, or
// a department above 20, gets no number.
TVoucherNumber NextVoucherNo(int dept, int head_pm1, int highest);

// The department offset of per-department numbering: d × 10000, 990000 for
// department 0.
int DepartmentVoucherOffset(int dept);

}  // namespace app
