#pragma once
// The selected department's chart moved between the data folder's
// per-department tables (`Mkamoku`, `Mkamoku2`, `Mhojokamoku`, rows of
// `B_ID` = the department) and the work folder's charts (`kamoku`,
// `kamoku2`, `hojokamoku`, one department at a time with the total
// columns), and the work tables of the monthly totals and the department
// breakdown prepared from the charts.
//
// Columns go by position: the work chart's n-th column is the department
// table's (n+1)-th, after `B_ID`; an empty value stays empty. Each routine
// opens the data module's tables it needs and closes them again, also when
// an engine error ends it (tables already refilled stay as far as they got).

#include <functional>

namespace kura {
class TKuraTable;
}

namespace app {

class TDM;

// The work chart a loaded row goes into.
enum class TWorkChart { Accounts, FundLines, SubAccounts };
// Called with each row copied into a work table, before it is posted: the
// caller's values for more of its fields.
using TWorkRowFill = std::function<void(TWorkChart chart, kura::TKuraTable& work)>;

// Afterwards the work charts hold exactly department `dept`'s rows (none
// when the department has none), each as `fill` (when given) completed it.
void LoadDeptChart(TDM& dm, int dept, const TWorkRowFill& fill = {});

// Afterwards every work sub-account that department `dept` has carries the
// department's `補助科目名`; the department's rows without a work row are
// passed over.
void LoadDeptSubAccountNames(TDM& dm, int dept);

// Afterwards department `dept`'s existing rows hold the work charts'
// values. No row is added or deleted: a work row whose key the department
// lacks is not written back.
void SaveDeptChart(TDM& dm, int dept);

// Afterwards `tukibetu` and `tukibetu2` hold one row per account and fund
// line of department `dept` with key, name and flags, amounts empty.
void LoadMonthlyWorkTables(TDM& dm, int dept);

// Afterwards `Bumonbetu` and `Bumonbetu2` hold one row per account and fund
// line of the master charts with key, name and flags, amounts empty or as
// `fill` (when given; `Accounts` for `Bumonbetu`, `FundLines` for
// `Bumonbetu2`) completed them.
void RebuildBreakdownTables(TDM& dm, const TWorkRowFill& fill = {});

}  // namespace app
