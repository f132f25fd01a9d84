#pragma once
// The new year's journal numbering and the checks that come before any
// change: the lines after the closing date keep their order (date, voucher,
// line) and get new voucher and line numbers, in one sequence for the
// whole corporation or per department (department d numbers d × 10000 + n,
// the common lines 990000 + n, so a department holds at most 9,999
// vouchers). TCalc1::CalcB1 and CalcB2 (calc1.h) are built on this.

#include <array>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/data/date_time.h"
#include "platform/os/cp932.h"

namespace app {

class TDM;

// The carry-over could not complete; what() says why (UTF-8).
class ECarryOver : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a journal cannot be numbered per department.
struct TRenumberingRefusal {
  enum class Kind { TooManyVouchers, DepartmentOutOfRange };
  Kind kind = Kind::TooManyVouchers;
  // The department (TooManyVouchers) or the line's `FlgT` (nullopt: empty).
  std::optional<int> dept;
  // The message shown to the user, naming the department.
  platform::Cp932String Message() const;
};

struct TRenumbered {
  int SNo = 0;
  int Sub_No = 0;
};

// Numbers the lines of the new journal, fed in (hizuke, SNo, Sub_No) order.
// A new voucher begins where the voucher number or the date changes from
// the previous line (of the same department when numbering per
// department), so one number used on two dates becomes two vouchers.
class TVoucherRenumbering {
 public:
  // `head_pm1` 1 numbers per department; any other value counts as 0.
  explicit TVoucherRenumbering(int head_pm1);

  bool PerDepartment() const { return per_department_; }
  // The new numbers of the next line, or the refusal when the line cannot
  // be numbered (per department only: its `FlgT` is empty or outside 0 to
  // 20, or its department's 10,000th voucher).
  struct TResult {
    TRenumbered numbers;
    std::optional<TRenumberingRefusal> refusal;
  };
  TResult Next(std::optional<double> day, int sno, std::optional<int> flgt);

 private:
  struct TSequence {
    bool started = false;
    std::optional<double> day;
    int sno = 0;
    int vouchers = 0;
    int lines = 0;
  };
  bool per_department_;
  std::array<TSequence, 21> sequences_{};
};

// Reads the data folder's journal (through the data module's database
// "AAA", without changing it) and tells whether its lines after `closing`
// can be numbered as `head_pm1` asks; the first refusal found, or nothing.
std::optional<TRenumberingRefusal> CheckVoucherRenumbering(platform::TDateTime closing, int head_pm1);

// Gives the work chart's rows back the special-line flags (`FlgE`, `FlgG`)
// of department `dept`'s chart rows: the totals move them into their work
// form, which the department's chart is not to keep when the carried work
// chart is saved over it.
void KeepDeptChartFlags(TDM& dm, int dept);

}  // namespace app
