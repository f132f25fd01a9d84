#include "app/journal/tools/voucher_list_print.h"

#include <memory>

#include "app/controls/data_set_scan.h"
#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

platform::TPreparedReport PrepareVoucherList(kura::TKuraQuery& list, TProgram& program) {
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout(kVoucherListLayout));
  TDM& dm = program.DM();
  BindReportHeading(*report, dm);
  report->SetDataSet(kVoucherListDataSet, &list);
  if (!dm.DispHead->Active()) dm.DispHead->Open();
  // The report walks the list; the list's cursor hands nothing over meanwhile
  // and comes back to its line.
  TDataSetScan scan(list);
  return report->Prepare();
}

void PreviewVoucherList(kura::TKuraQuery& list, TProgram& program, QWidget* owner) {
  platform::ShowReportPreview(PrepareVoucherList(list, program), owner);
}

}  // namespace app
