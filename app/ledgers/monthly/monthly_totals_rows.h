#pragma once
// The monthly totals' rows (Ttukibetu.Calc and Ttukibetu.Calc2): every
// account of the selected department's chart month by month into the work
// table `tukibetu`, and every fund line into `tukibetu2`, either as the
// month's movement (当月増減) or as the running balance at each month's end
// (累計). The months run from the fiscal start; a line's month is counted
// from the fiscal start's month, so twelve months at most.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/os/cp932.h"

namespace app {

class TProgram;

// The modes of Calc and Calc2.
enum TMonthlyMode { kMonthlyMovements = 0, kMonthlyBalances = 1 };

// Month n (1 to 12) of a line dated `year`-`month` in a fiscal year that
// starts in `start_year`-`start_month`; outside 1 to 12 the line counts in
// no month.
int MonthNumber(int start_year, int start_month, int year, int month);
// The offset of the period end's month from the fiscal start's month: 0 the
// start month itself, 11 the twelfth month.
int EndOffset(int start_month, int end_month);
// The caption of month n: " yy年mm月" (a leading blank, the two-digit
// western year and month).
platform::Cp932String MonthCaption(int start_year, int start_month, int n);

class MonthlyTotals {
 public:
  explicit MonthlyTotals(TProgram& program);
  ~MonthlyTotals();
  MonthlyTotals(MonthlyTotals&&) noexcept;

  // Rebuilds `tukibetu` (and `tukibetu2` with empty fund lines) for the
  // selected department: mode 1 the running balances, any other value the
  // months' movements. Sets the month captions. The department's lines are
  // read once, for this and the Calc2 that follows: a department above 0
  // takes them from the data folder's journal as the work journal would
  // hold them, which is left as it stands; department 0 reads the work
  // journal.
  void Calc(int mode);
  // Fills `tukibetu2` from the lines the last Calc read and the account rows
  // it built, in the same mode (without a Calc before it, it reads the
  // lines itself).
  void Calc2(int mode);

  // The twelve month captions of the last Calc (empty before it).
  const std::array<platform::Cp932String, 12>& MonthCaptions() const { return captions_; }
  // The department's journal lines the last reading met.
  std::int64_t LinesRead() const { return lines_read_; }

 private:
  struct TCountedLines;

  TProgram& program_;
  std::unique_ptr<TCountedLines> counted_;
  std::array<platform::Cp932String, 12> captions_{};
  std::int64_t lines_read_ = 0;
};

}  // namespace app
