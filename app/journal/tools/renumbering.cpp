/*
 * Gives each line a new voucher and line number in one pass, with results in input order.
 * Per-department numbering is guarded twice: a scan beforehand turns away lines whose department
 * has no counter, and a count afterwards turns away departments that outgrew their range. Either
 * refusal leaves the numbers empty and the reason in Error.
 */
#include "app/journal/tools/renumbering.h"

#include <array>
#include <map>
#include <set>

#include "app/journal/entry/voucher_line.h"

namespace app {

namespace renumbering_parts {

constexpr int kRenumberTopDept = 20;
constexpr int kRenumberDeptRange = 9999;

struct TCounter {
  int vouchers = 0;
  int line = 0;
  // Without this flag a first line with old number 0 and date 0 would look like a continuation and
  // get voucher number 0.
  bool started = false;
  int last_sno = 0;
  platform::TDateTime last_date = 0;
};

// The set makes the values ascending and free of repeats; an eleventh value is replaced by " ..."
// and ends the text.
std::string List(const std::set<int>& values) {
  std::string text;
  int shown = 0;
  for (int v : values) {
    if (shown++ == 10) {
      text += " ...";
      break;
    }
    text += (text.empty() ? "" : ", ") + std::to_string(v);
  }
  return text;
}

}  // namespace renumbering_parts

using namespace renumbering_parts;

TRenumberPlan PlanRenumbering(const std::vector<TRenumberLine>& lines, int head_pm1) {
  TRenumberPlan plan;
  const bool by_dept = head_pm1 == 1;
  if (by_dept) {
    std::set<int> outside;
    for (const TRenumberLine& l : lines)
      if (!l.FlgT || *l.FlgT < 0 || *l.FlgT > kRenumberTopDept) outside.insert(l.SNo);
    if (!outside.empty()) {
      plan.Error = "部門が 0～20 の範囲にない伝票があるため、部門別に付け替えできません（伝票番号 " +
                   List(outside) + "）。";
      return plan;
    }
  }
  std::array<TCounter, kRenumberTopDept + 1> dept_counters{};
  TCounter single;
  plan.numbers.reserve(lines.size());
  for (const TRenumberLine& l : lines) {
    // The scan above ensures that FlgT holds 0 to 20 here. The single sequence does not read it,
    // so there it may be empty or out of range.
    TCounter& c = by_dept ? dept_counters[*l.FlgT] : single;
    if (!c.started || c.last_sno != l.SNo || c.last_date != l.hizuke) {
      ++c.vouchers;
      c.line = 0;
      c.started = true;
      c.last_sno = l.SNo;
      c.last_date = l.hizuke;
    }
    ++c.line;
    const int number = by_dept ? DepartmentVoucherOffset(*l.FlgT) + c.vouchers : c.vouchers;
    plan.numbers.push_back({number, c.line});
  }
  if (by_dept) {
    std::set<int> full;
    for (int d = 0; d <= kRenumberTopDept; ++d)
      if (dept_counters[d].vouchers > kRenumberDeptRange) full.insert(d);
    if (!full.empty()) {
      // The overflow shows only once all lines are counted, so the numbers already handed out are
      // withdrawn.
      plan.numbers.clear();
      plan.Error = "伝票が 9,999 件を超える部門があるため、部門別に付け替えできません（部門 " + List(full) + "）。";
    }
  }
  return plan;
}

}  // namespace app
