#pragma once
// The level totals, balances and budget ratio of a chart's rows (accounts or
// fund lines), shared by the account and the fund totals so that both charts
// add up the same way.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/core/amount_sum.h"
#include "app/core/flag_is.h"
#include "platform/data/field.h"

namespace app {

// Lines of levels 1 to 3 stand above their members (summed from the last
// row upward), lines of levels 4 and 5 below them (summed downward); `FlgE`
// 1 marks the members of a level-1 total; rows of level 9 or without a level
// take no part; a sum of 0 shows empty. `Row` has `FlgA`, `FlgE` (optional
// ints) and `amounts` (optional currency values); `value(row, column)` is
// what a member adds. The running sums are kept wide and checked only when
// a total line receives them: a sum beyond what an amount holds raises
// EAmountTooLarge there, while sums that no total line receives (on a chart
// without total lines, say) are never shown and refuse nothing.
template <class Row, class Value>
void RollUpLevels(std::vector<Row>& rows, const std::vector<std::size_t>& order, int column_count, Value value) {
  using Amount = std::optional<platform::TCurrency>;
  using Wide = __int128;
  auto shown = [](Wide sum) { return sum == 0 ? Amount() : Amount(CheckedCurrency(sum)); };
  for (int column = 0; column < column_count; ++column) {
    Wide t1 = 0, t2 = 0, t3 = 0;
    for (auto at = order.rbegin(); at != order.rend(); ++at) {
      Row& row = rows[*at];
      const std::string level = row.FlgA ? std::to_string(*row.FlgA) : std::string();
      if (level > "3" && level != "9") {
        t1 = t2 = t3 = 0;
      } else if (FlagIs(row.FlgA, 3)) {
        row.amounts[column] = shown(t3);
        t1 = t2 = t3 = 0;
      } else if (FlagIs(row.FlgA, 2)) {
        row.amounts[column] = shown(t2);
        t1 = t2 = 0;
      } else if (FlagIs(row.FlgA, 1)) {
        row.amounts[column] = shown(t1);
        t1 = 0;
      } else if (FlagIs(row.FlgA, 0)) {
        const Wide v = value(row, column);
        t3 += v;
        t2 += v;
        if (FlagIs(row.FlgE, 1)) t1 += v;
      }
    }
    Wide t4 = 0, t5 = 0;
    for (const std::size_t at : order) {
      Row& row = rows[at];
      if (FlagIs(row.FlgA, 5)) {
        row.amounts[column] = shown(t5);
        t5 = 0;
      } else if (FlagIs(row.FlgA, 4)) {
        row.amounts[column] = shown(t4);
        t4 = 0;
      } else if (FlagIs(row.FlgA, 0)) {
        const Wide v = value(row, column);
        t4 += v;
        t5 += v;
      }
    }
  }
}

// The period's movement in the row's own sign (`FlgC` 0 debit less credit, 1
// credit less debit) into column `movement`, and with the balance before the
// period the balance at its end into column `balance`. False, and nothing
// written, for a row of neither side.
template <class Row>
bool SetMovementAndBalance(Row& row, std::size_t debit, std::size_t credit, std::size_t before,
                           std::size_t movement, std::size_t balance) {
  if (!FlagIs(row.FlgC, 0) && !FlagIs(row.FlgC, 1)) return false;
  const platform::TCurrency debits = row.amounts[debit].value_or(0);
  const platform::TCurrency credits = row.amounts[credit].value_or(0);
  const platform::TCurrency moved =
      FlagIs(row.FlgC, 0) ? CurrencyDifference(debits, credits) : CurrencyDifference(credits, debits);
  row.amounts[movement] = moved;
  row.amounts[balance] = CurrencySum(moved, row.amounts[before].value_or(0));
  return true;
}

// `残高合計` (column `balance`) as a percentage of the budget (column
// `budget`) on activity rows (`FlgB` 2) other than level 5; a ratio above
// 1000 is not shown.
template <class Row>
void SetBudgetRatio(Row& row, std::size_t budget, std::size_t balance) {
  const platform::TCurrency planned = row.amounts[budget].value_or(0);
  if (planned != 0 && FlagIs(row.FlgB, 2) && !FlagIs(row.FlgA, 5))
    row.ratio = static_cast<double>(row.amounts[balance].value_or(0)) / static_cast<double>(planned) * 100;
  if (row.ratio && *row.ratio > 1000) row.ratio.reset();
}

}  // namespace app
