#pragma once
// The computed fields of the slip table's rows: the slip account's budget
// for the row's department and what is left of it after the department's
// own journal lines (its own and its shares of common lines), and the date
// as "y年m月d日".

#include <optional>
#include <string>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

struct TSlipBudget {
  long long Budget = 0;                 // 予算: 0 without a budget row
  std::optional<long long> Left;        // 執行後予算: empty unless FlgC is 0 or 1
};

// From the data folder's `Mkamoku` (row B_ID = `dept`, Code = `code`) and
// `denpyou1`: with FlgC 0 the debit lines of the account, with FlgC 1 the
// credit lines; department 0 takes the whole journal.
TSlipBudget SlipBudgetOf(int dept, const std::string& code);

// `Phiduke`: year, month and day without leading zeros with 年, 月, 日.
platform::Cp932String SlipDateText(platform::TDateTime date);

}  // namespace app
