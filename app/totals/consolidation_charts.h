#pragma once
// The consolidation of the departments' charts into department 0's view of
// the work folder: budgets, budget corrections, previous- and next-year
// budgets, budget changes, opening balances and balances before the period
// summed over the consolidation columns, and each column's opening balance,
// budget and balance put into its own column of the breakdown tables
// (`Bumonbetu`, `Bumonbetu2`). The data folder is read, never changed.

#include "app/program/program.h"
#include "platform/os/cp932.h"

namespace app {

class TDM;

// The holder of the chart consolidation: a plain object that runs once.
class THeigou2 {
 public:
  // `product_code` selects the sibling product's extra carried balance.
  THeigou2(TDM& dm, const TDeptColumns& columns, const platform::Cp932String& product_code)
      : dm_(dm), columns_(columns), product_code_(product_code) {}

  // Afterwards:
  // - the work `kamoku` holds department 0's rows with the thirteen summed
  //   columns the sums of the ordinary columns (`F1` "1"), the movement,
  //   balance, difference and ratio columns empty;
  // - the work `hojokamoku` and `kamoku2` hold the sums over every column
  //   (fund lines coded empty or "*****" are never summed), `kamoku2`'s
  //   notes department 0's;
  // - `Bumonbetu` holds per ordinary column k `部門`k (the opening balance,
  //   or on the lines 112 and 119 the last 110 line's), `予算`k and `残高`k
  //   (the opening balance on balance-sheet accounts, else the next-year
  //   budget); `Bumonbetu2` per column `予算`k and `残高`k.
  // A value a department leaves empty is skipped; a sum no department
  // gave stays empty. Engine errors end the run with the tables as far as
  // they got.
  void MergeCharts();

 private:
  TDM& dm_;
  const TDeptColumns& columns_;
  platform::Cp932String product_code_;
};

// The breakdown's amount column of kind `kind` ("部門", "予算" or "残高",
// UTF-8) for column k (1 to 20), as the engine names it (CP932, full-width
// digits): "部門１" ... "部門２０".
std::string BreakdownColumnName(const char* kind, int k);

}  // namespace app
