/*
 * Builds the ledgers' month-row and yen texts and takes the month number out of a date.
 */
#include "app/ledgers/ledger_months.h"

#include <cstdio>
#include <string>

#include "app/controls/thousands.h"

namespace app {

platform::Cp932String LedgerMonthText(int month) {
  char text[64];
  std::snprintf(text, sizeof text, " ＊＊ %.2d 月　計　＊＊", month);
  return platform::Cp932String::FromUtf8(text);
}

int LedgerMonthOf(platform::TDateTime day) {
  int y = 0, m = 0, d = 0;
  platform::TryDecodeDate(day, y, m, d);
  return m;
}

platform::Cp932String LedgerYenText(platform::TCurrency amount) {
  // Dividing by the currency scale before the conversion leaves whole yen, so the separators count
  // yen digits only.
  return InsertThousands(platform::Cp932String(std::to_string(amount / platform::kCurrencyScale)));
}

}  // namespace app
