#pragma once
// What the general and the fund ledger frame their rows with: the month
// row's text, the month of a day, and the yen text of the screens' sums.

#include "platform/data/date_time.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace app {

// " ＊＊ 05 月　計　＊＊" for month 5; month 0 for a ledger without lines.
platform::Cp932String LedgerMonthText(int month);
int LedgerMonthOf(platform::TDateTime day);
// Whole yen with thousands separators ("1,234", "-500").
platform::Cp932String LedgerYenText(platform::TCurrency amount);

}  // namespace app
