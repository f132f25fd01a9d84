#pragma once
// One run of the department breakdown report (TBumon_Rep): the layout
// reports/ledgers/dept_breakdown.json over `wkBmn`, with the run's
// department columns created as cells of its two grids at print time, the
// paper, heights and fonts of the print options, the row filter by level,
// the rows it leaves out, the side captions, the shading and the page
// numbers.

#include <memory>
#include <vector>

#include "app/ledgers/departments/breakdown_print_model.h"
#include "app/ledgers/departments/breakdown_rules.h"
#include "platform/report/report.h"

class QWidget;

namespace kura {
class TKuraQuery;
}

namespace app {

class BreakdownReport {
 public:
  // Block `run` of the plan's runs; `dept_column_skip` carries the hidden
  // columns passed over from run to run (reset by the print options).
  BreakdownReport(const TBreakdownPrintPlan& plan, int run, int& dept_column_skip);
  ~BreakdownReport();
  BreakdownReport(const BreakdownReport&) = delete;
  BreakdownReport& operator=(const BreakdownReport&) = delete;

  // Before printing (the first time, and again for each print from the
  // preview, with the same columns), then the pages.
  platform::TPreparedReport Prepare();

  platform::TReport& Report() { return *report_; }
  // The slots of the last preparation.
  const std::vector<TBreakdownSlot>& Slots() const { return slots_; }
  // The grids' width for the paper: 471, 800, 800 or 1264.
  static int GridWidth(int paper_size, int orientation);

 private:
  void BeforePrint();
  void CreateCells();

  TBreakdownPrintPlan plan_;
  int run_;
  int& dept_column_skip_;
  bool first_print_ = true;
  int saved_skip_ = 0;
  std::unique_ptr<platform::TReport> report_;
  std::unique_ptr<kura::TKuraQuery> query1_;
  std::vector<TBreakdownSlot> slots_;
  std::vector<std::shared_ptr<platform::TReportPrintable>> created_;
};

// Every run of a print, each shown in its own preview until it is closed.
void PreviewBreakdownRuns(BreakdownPrintModel& model, const TBreakdownPrintPlan& plan, QWidget* owner);

}  // namespace app
