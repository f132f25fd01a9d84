#pragma once
// The department work journal: the work folder's `denpyou1` refilled with
// the selected department's journal lines, common lines (`FlgT` 0,
// apportioned automatically) cut down to the department's share.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/totals/dept_shares.h"
#include "app/totals/text_index.h"

namespace kura {
class TKuraTable;
}
namespace platform {
class TField;
}

namespace app {

class TDM;
class TFieldBytes;

// The two amounts of a journal line, `Lkingaku` and `Rkingaku`.
struct TLineAmounts {
  TCurrency Debit = 0;
  TCurrency Credit = 0;
  friend bool operator==(const TLineAmounts&, const TLineAmounts&) = default;
};

// The activity accounts' percentages by account code (CP932), read from
// `activity_accounts` (the data module's `AnbunTB`), which is opened and
// closed.
using TPercentagesByCode = std::map<std::string, TDeptPercentages>;
TPercentagesByCode ReadPercentages(kura::TKuraTable& activity_accounts);

// The percentages of account `code` (CP932) when it is an activity account,
// nullptr otherwise.
const TDeptPercentages* PercentagesOf(const TPercentagesByCode& by_code, const std::string& code);

// What each department 1 to 20 keeps of a common line (index 0 unused), by
// the rule of DeptAmountsOfCommonLine, each amount split once for all
// departments.
using TCommonLineShares = std::array<TLineAmounts, 21>;
TCommonLineShares CommonLineShares(const TLineAmounts& line, const TDeptPercentages* debit,
                                   const TDeptPercentages* credit);

// What department `dept` (1 to 20) keeps of a common line. `debit` and
// `credit` are the percentages of the line's accounts when they are
// activity accounts, nullptr otherwise. Each amount is split on its own, so
// that a line whose sides differ keeps both; the debit account's
// percentages govern when both accounts are activity accounts, and a line
// on two balance-sheet accounts keeps its full amounts.
TLineAmounts DeptAmountsOfCommonLine(const TLineAmounts& line, const TDeptPercentages* debit,
                                     const TDeptPercentages* credit, int dept);

// Which journal lines are department `dept`'s work journal lines, and with
// what amounts: the rule BuildWorkJournal writes by, for the readers that
// count a department's lines straight from the data folder's journal.
// Department 0 takes every line as it stands.
class TDeptLineRule {
 public:
  TDeptLineRule(int dept, const TPercentagesByCode& percentages);
  // Whether a line that is not common (`FlgT` not 0; empty: none) is one of
  // the department's.
  bool TakesOwn(std::optional<int> line_dept) const { return dept_ == 0 || line_dept == dept_; }
  // What the department keeps of the common line on `lcode` and `rcode`
  // whose amounts `lkingaku` and `rkingaku` hold (an empty amount is 0);
  // nullopt when it keeps nothing on either side. `split` tells whether the
  // amounts were cut to the department's share (else they stand as stored).
  std::optional<TLineAmounts> KeepsOfCommon(const TFieldBytes& lcode, const TFieldBytes& rcode,
                                            const platform::TField& lkingaku, const platform::TField& rkingaku,
                                            bool& split) const;

 private:
  // An activity account's percentages, with what its splits share.
  struct TAccountSplit {
    TDeptPercentages percentages;
    // Each 0 to 100, together at most 100: no share exceeds the amount.
    bool plain = false;
    // The department given the remainder (0: none).
    int remainder_dept = 0;
  };
  const TAccountSplit* SplitOf(const TFieldBytes& code) const;
  // The department's share of `amount` split by `split`, as
  // SplitByPercentages gives it.
  TCurrency ShareOf(TCurrency amount, const TAccountSplit& split) const;

  int dept_;
  // The activity accounts' percentages by code, looked up for every common
  // line.
  TTextIndex codes_;
  std::vector<TAccountSplit> splits_;
};

// Afterwards the work journal holds department `dept`'s lines, in voucher
// order by its index (its file takes them in the order the journal's file
// keeps them): for department 0 every line of the journal, for a department its
// own lines and its shares of the common lines; every work line's `FlgT` is
// `dept`. A common line that leaves the department nothing on either side
// is left out. The percentages come from the data folder's activity
// accounts (`kamoku` with `FlgB` 2, `A01` to `A20`). `each_line`, when
// given, is called after each line is stored, with the work journal
// standing on it.
using TWorkLineEvent = std::function<void(kura::TKuraTable& work)>;
void BuildWorkJournal(TDM& dm, int dept, const TWorkLineEvent& each_line = {});

}  // namespace app
