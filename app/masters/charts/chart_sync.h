#pragma once
// The per-department charts refreshed from the masters when the chart screen
// closes (`Tkamoku.FormClose`): every named department (its `BUMON` row
// exists and has a name, department 0 included) gets one `Mkamoku` row per
// `kamoku` account, one `Mkamoku2` row per `kamoku2` line and one
// `Mhojokamoku` row per `hojokamoku` sub-account, with the master's code,
// name and flags FlgA to FlgI; the department's amounts stay. Rows whose
// master is gone are deleted in every department. Then the work charts are
// reloaded for the selected department.
//
// Three behaviours differ from a plain walk of the steps, each to keep data:
// - Sub-accounts whose account lost its sub-account mark are not deleted
//   from the master while a voucher line or an opening balance uses one of
//   the account's sub-accounts: they stay, and a message names the account
//   and the uses by department (the chart screen refuses turning the mark
//   off for such an account; other writers of the chart can still do it).
// - The work charts are reloaded for the department the program has
//   selected (department 1 when none is), not left on department 1.
// - An engine error stops the sync with a message that names the table;
//   the steps already done stay (each step's writes go in one transaction,
//   and the one the error broke is rolled back whole), and the next close
//   repeats the whole sync.

#include <string>
#include <vector>

#include "platform/os/cp932.h"

namespace app {

class TProgram;

struct TChartSyncOptions {
  // The chart screen's choice "部門別の科目名称": true for "する" (a
  // department's own sub-account names below "900" are kept).
  bool DeptNamesOn = true;
  // The chart screen edits a template chart of the program folder: nothing
  // runs.
  bool TemplateMode = false;
};

enum class TChartSyncResult { Done, Skipped, Failed };

// Counts for the benchmark.
struct TChartSyncCounts {
  long long Posts = 0;
  long long Deletes = 0;
};

class ChartSync {
 public:
  explicit ChartSync(TProgram& program) : program_(program) {}

  TChartSyncResult Run(const TChartSyncOptions& options);
  // Before the department names screen: missing department sub-accounts are
  // appended with the master's values and empty names filled; nothing is
  // overwritten otherwise, nothing deleted.
  TChartSyncResult GentleRefresh();

  const TChartSyncCounts& Counts() const { return counts_; }

 private:
  TProgram& program_;
  TChartSyncCounts counts_;
};

// The departments that take part: their `BUMON` row exists and has a name.
std::vector<int> NamedDepartments();

}  // namespace app
