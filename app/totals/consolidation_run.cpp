/*
 * Runs the consolidation in two layers: MergeDepartments does the merging, and RunConsolidation
 * puts the list screen before it and a gauge around it. The screen passes its result on only
 * through the program's current department, which both functions read.
 */
#include "app/totals/consolidation_run.h"

#include "app/program/program.h"
#include "app/totals/consolidation_charts.h"
#include "app/totals/consolidation_journal.h"
#include "app/totals/consolidation_list_model.h"
#include "platform/ui/busy_cursor.h"
#include "platform/ui/message_box.h"
#include "platform/ui/modal_screens.h"
#include "platform/ui/progress_gauge.h"

namespace app {

bool MergeDepartments(TProgram& program, const TProgressStep& step) {
  platform::ScopedBusyCursor busy;
  // One copy serves both merges, so charts and journal are built from the same columns.
  const TDeptColumns columns = program.Department().Columns;
  THeigou2(program.DM(), columns, program.Settings().ProductCode).MergeCharts();
  return THeigou3(program.DM(), columns).MergeVouchers(step);
}

std::optional<platform::Cp932String> RunConsolidation(TProgram& program, QWidget* owner) {
  if (program.Department().DeptIndex == -1) {
    platform::ShowMessage(platform::Cp932String::FromUtf8("会計が「選択」されていないか、会計の登録がされていません。"));
    return std::nullopt;
  }
  platform::ShowModalScreen(kConsolidationListScreen, owner);
  // Read only after the modal screen has returned, because closing the list is what sets the name
  // and columns.
  platform::Cp932String name = program.Department().DeptName;
  const platform::Cp932String caption = platform::Cp932String::FromUtf8("合計処理をしています");
  platform::ScopedProgress progress(caption, 0);
  if (!MergeDepartments(program, GaugeSteps(progress.gauge(), caption))) return std::nullopt;
  return name;
}

}  // namespace app
