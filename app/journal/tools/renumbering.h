#pragma once
// The renumbering of the journal by date: which new voucher and line number
// each line gets, worked out in one pass over the lines in date order, and
// the lines the per-department numbering cannot place.

#include <optional>
#include <string>
#include <vector>

#include "platform/data/date_time.h"

namespace app {

// What the numbering reads of a line; the lines come in the order of the
// journal's date index (date, voucher number, line number).
struct TRenumberLine {
  int SNo = 0;
  platform::TDateTime hizuke = 0;
  std::optional<int> FlgT;
};

struct TNewNumber {
  int SNo = 0;
  int Sub_No = 0;
  friend bool operator==(const TNewNumber&, const TNewNumber&) = default;
};

// The new numbers in the order of `lines`, or why there are none (`Error`
// UTF-8, naming the vouchers or departments at fault).
struct TRenumberPlan {
  std::vector<TNewNumber> numbers;
  std::string Error;
  bool Ok() const { return Error.empty(); }
};

// `head_pm1` 0: one sequence 1, 2, 3 ...; 1: per department, d × 10000 + n
// (990000 + n for department 0). A new voucher starts whenever the old
// number or the date changes from the previous line (of the same department
// under per-department numbering); lines count from 1 within each voucher.
// Per-department numbering refuses departments outside 0 to 20 and more
// than 9,999 vouchers in one department, since either would give numbers of
// another department's range.
TRenumberPlan PlanRenumbering(const std::vector<TRenumberLine>& lines, int head_pm1);

}  // namespace app
