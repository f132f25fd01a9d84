/*
 * Checks a whole voucher against the bookkeeping rules and works out the number of a new one. The
 * check collects faults instead of stopping at the first, line by line, with the balance judged
 * last once the sums are complete. Account facts come through a lookup the caller supplies, so
 * nothing here reads the chart itself.
 */
#include "app/journal/entry/voucher_line.h"

#include "app/core/text_helpers.h"

#include <set>
#include <tuple>

namespace app {

namespace {

constexpr int kVoucherRange = 10000;
constexpr int kDepartmentZeroOffset = 990000;
constexpr int kMaxDept = 20;

bool IsOne(const std::optional<int>& flag) { return flag && *flag == 1; }

}  // namespace

// Spaces around the code are ignored. An empty code passes here, since Check decides separately
// whether one is required.
bool KnowsSubAccount(const TVoucherAccount& account, const Cp932String& sub) {
  return !account.SubAccounts || sub.empty() || account.SubAccounts->count(TrimSpaces(sub).bytes()) > 0;
}

std::vector<TVoucherFault> VoucherRules::Check(const std::vector<VoucherLine>& lines) const {
  std::vector<TVoucherFault> faults;
  auto fault = [&faults](TVoucherRule rule, int line) { faults.push_back({rule, line}); };
  if (lines.empty() || static_cast<int>(lines.size()) > kVoucherLineCount) fault(TVoucherRule::LineCount, 0);

  std::set<int> numbers;
  Yen debits = 0, credits = 0;
  for (const VoucherLine& line : lines) {
    const int n = line.Sub_No;
    // The insert fails on a number already seen, so duplicates are caught while gaps such as 1, 2,
    // 5 pass.
    if (n < 1 || n > kVoucherLineCount || !numbers.insert(n).second || !line.HasAmount())
      fault(TVoucherRule::LineCount, n);
    if (line.Lcode.empty() != !line.Lkingaku || line.Rcode.empty() != !line.Rkingaku)
      fault(TVoucherRule::CodeWithAmount, n);
    debits += line.Lkingaku.value_or(0);
    credits += line.Rkingaku.value_or(0);

    std::optional<TVoucherAccount> left, right;
    for (auto [code, sub, account] : {std::tuple(&line.Lcode, &line.LHcode, &left),
                                      std::tuple(&line.Rcode, &line.RHcode, &right)}) {
      if (code->empty()) {
        if (!sub->empty()) fault(TVoucherRule::SubAccount, n);
        continue;
      }
      *account = accounts_ ? accounts_(*code) : std::nullopt;
      // Without an account there is nothing to hold the sub-account against, so the side ends with
      // this one fault.
      if (!*account) {
        fault(TVoucherRule::UnknownAccount, n);
        continue;
      }
      if ((*account)->Total) fault(TVoucherRule::TotalAccount, n);
      // The equality catches both mistakes: a sub-account missing where the account keeps them,
      // and one given where it does not.
      if ((*account)->KeepsSubAccounts == sub->empty() || !KnowsSubAccount(**account, *sub))
        fault(TVoucherRule::SubAccount, n);
    }
    if (!KnowsTaxClass(line.LflgS) || !KnowsTaxClass(line.RflgS)) fault(TVoucherRule::TaxClass, n);
    if (line.hizuke < fiscal_start_) fault(TVoucherRule::BeforeFiscalStart, n);
    if (line.FlgT < 0 || line.FlgT > kMaxDept) fault(TVoucherRule::Department, n);
    if (line.FlgT == 0) {
      const bool apportionable = (left && left->Apportionable) || (right && right->Apportionable);
      if (!line.SingleEntry() || !apportionable) fault(TVoucherRule::DepartmentZero, n);
    }
    const VoucherLine& first = lines.front();
    // The marks are compared as 1 or not 1, so an empty mark agrees with 0.
    if (line.hizuke != first.hizuke || line.FlgT != first.FlgT || IsOne(line.FlgU) != IsOne(first.FlgU) ||
        IsOne(line.FlgV) != IsOne(first.FlgV))
      fault(TVoucherRule::SameOnAllLines, n);
  }
  if (debits != credits) fault(TVoucherRule::Balance, 0);
  return faults;
}

bool VoucherRules::KnowsTaxClass(const std::optional<int>& tax_class) const {
  return !tax_class || !tax_classes_ || tax_classes_->count(*tax_class) > 0;
}

int DepartmentVoucherOffset(int dept) { return dept == 0 ? kDepartmentZeroOffset : dept * kVoucherRange; }

TVoucherNumber NextVoucherNo(int dept, int head_pm1, int highest) {
  const std::string name = std::to_string(dept);
  if (dept < 0 || dept > kMaxDept)
    return {0, Cp932String::FromUtf8("部門" + name + "は登録できる部門（0～20）ではないので、伝票番号を付けられません。")};
  if (highest < 0) highest = 0;
  if (head_pm1 != 1) return {highest + 1, {}};
  int next = highest + 1;
  const int offset = DepartmentVoucherOffset(dept);
  // A highest of 57 left from one sequence gives 58, then 30058 for department 3. A number of
  // 10000 or more is taken as already carrying its offset.
  if (next < kVoucherRange) next += offset;
  // A number outside the department's own range would land among another
  // department's vouchers (or past the last range) and mix the two.
  if (next <= offset || next >= offset + kVoucherRange)
    return {0, Cp932String::FromUtf8("部門" + name + "の伝票番号が範囲（" + std::to_string(offset + 1) + "～" +
                                     std::to_string(offset + kVoucherRange - 1) +
                                     "）を超えるので、新しい伝票番号を付けられません。")};
  return {next, {}};
}

}  // namespace app
