#pragma once
// The split of one amount over departments 1 to 20 by an account's
// percentages, as the department work journal and the consolidated journal
// both apportion a common line.

#include <array>

#include "platform/data/variant.h"

namespace app {

using platform::TCurrency;  // whole yen x 10,000, as currency fields hold it

// An account's percentages of departments 1 to 20 (`A01` to `A20`); element
// 0 stands for department 1. An empty percentage counts as 0.
using TDeptPercentages = std::array<int, 20>;

// The shares of one amount: element d is department d's share (0 the whole
// corporation, never given a share here), with the running sum beside them.
struct DeptShares {
  std::array<TCurrency, 21> Share{};
  TCurrency Sum = 0;
};

// Splits `amount`: each department's share is amount x percentage / 100,
// truncated toward zero to whole yen; what is left (rounding, and any
// shortfall of percentages below 100) goes to the department with the
// largest positive percentage, the lowest number on a tie. Whenever some
// percentage is positive the shares add up to `amount`; when none is, every
// share is the truncated product (0 for no percentage at all).
DeptShares SplitByPercentages(TCurrency amount, const TDeptPercentages& percentages);

}  // namespace app
