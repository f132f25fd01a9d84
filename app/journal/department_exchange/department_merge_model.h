#pragma once
// The department merge (Tbumontougou) without widgets: the budgets and
// opening balances of one department added to another's and emptied in the
// first, in the per-department charts. Rows are paired by account code
// (fund lines by `SNo`), not by their place, and the whole merge is one
// transaction.

#include "platform/os/cp932.h"

namespace app {

class TProgram;

class DepartmentMergeModel {
 public:
  explicit DepartmentMergeModel(TProgram& program) : program_(program) {}
  bool Enabled() const;
  // 実　行 with the typed "from" and "to". True when merged.
  bool Button1Click(const platform::Cp932String& from, const platform::Cp932String& to);

 private:
  TProgram& program_;
};

}  // namespace app
