#pragma once
// The consolidation columns: which departments the whole corporation sums,
// in which column each stands, which are subtotals and which the department
// report hides. Built from the departments' `BUMON` rows when the
// consolidation list closes; every consolidation step reads column k as
// entry k.

#include <array>
#include <optional>
#include <vector>

#include "app/program/program.h"
#include "platform/os/cp932.h"

namespace app {

// One department's row of `BUMON` as the list leaves it; empty values as
// nullopt.
struct TConsolidationDept {
  int code = 0;
  platform::Cp932String Bumonmei;
  std::optional<int> F1;  // 1 summed, 2 and 3 subtotal columns, 0 or empty not taken
  std::optional<int> F3;  // 1 hides the column on the department report
};

struct TConsolidationColumns {
  TDeptColumns Columns;
  // `F1` per department 1 to 20 (0 when empty); entry 0 is -1.
  std::array<int, kDeptCount> DeptKinds{};
};

// The columns of departments 1 to 20 (`depts` in any order; department 0
// and numbers above 20 are passed over): a column per department whose `F1`
// is 1 or more, in ascending number.
TConsolidationColumns BuildConsolidationColumns(const std::vector<TConsolidationDept>& depts);

// The columns as the data folder's `BUMON` stands now (on the session
// "BBB"): what the list would leave if it were closed without a change.
TConsolidationColumns ReadConsolidationColumns();

// The department number of column k (1 to `DeptColumnCount`), nullopt when
// its text is empty or not a number.
std::optional<int> ColumnDept(const TDeptColumns& columns, int k);

}  // namespace app
