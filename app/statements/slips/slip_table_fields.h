#pragma once
// The slip table as the slip prints read it: a query over `Cyosyo` with the
// fields that are not stored, computed for every row: `Pbumonmei` (the
// department's name), `Lkamoku` and `Rkamoku` (the accounts' names),
// `LHkamoku` and `RHkamoku` (the sub-accounts' names), `予算` and
// `執行後予算` (the slip account's budget for the row's department and
// what is left of it), and `Phiduke` ("y年m月d日").

#include <string>

namespace kura {
class TKuraQuery;
}

namespace app {

// Points `query` (closed) at `Cyosyo` of the work folder in `SNo`, `SubNo`
// order with `filter` (a condition on its fields, may be empty), adds the
// computed fields and opens it. The names are read once, at opening.
void OpenSlipTableData(kura::TKuraQuery& query, const std::string& filter = "");

}  // namespace app
