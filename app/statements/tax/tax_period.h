#pragma once
// The tax screens' period: the work folder's `head` (`自期日`, `至期日`) and
// the six spin edits of year, month and day.

#include <array>
#include <optional>

#include "platform/data/date_time.h"

namespace app {

class TProgram;

struct THeadPeriod {
  platform::TDateTime From = 0, To = 0;
};

// The period `head` holds; empty when it has none.
std::optional<THeadPeriod> ReadHeadPeriod(TProgram& program);
// Stores the period into `head` and reads it back.
std::optional<THeadPeriod> StoreHeadPeriod(TProgram& program, const THeadPeriod& period);

// SpinEdit1..6: year, month, day of the start, then of the end.
using TPeriodSpins = std::array<int, 6>;
TPeriodSpins SpinsOf(const THeadPeriod& period);
// The date of three spin edits from `first`; empty when they form none.
std::optional<platform::TDateTime> SpinDate(const TPeriodSpins& spins, int first);
// The months the period touches, a part month counting whole.
int PeriodMonths(const THeadPeriod& period);

// "日付に変換できない値が渡されました", as the other period screens say it.
void RefuseImpossibleTaxDate();

}  // namespace app
