/*
 * Turns voucher lines into report pages and shows them in the preview. PrepareVoucherSearch reads
 * the result table wdenpyo and hands the open query to PrepareVoucherLineList, which fills the
 * layout from whatever data set it is given. The finished pages are returned by value, and
 * PreviewVoucherSearch passes them on to the preview.
 */
#include "app/journal/tools/voucher_search_print.h"

#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/journal/tools/voucher_search_model.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

platform::TPreparedReport PrepareVoucherLineList(platform::TDataSet& rows, TProgram& program) {
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("journal/voucher_search.json"));
  TDM& dm = program.DM();
  BindReportHeading(*report, dm);
  report->SetDataSet("frxDBDataset1", &rows);
  // Remembers whether DispHead was already open, so that both the normal and the failing exit
  // leave it as the caller had it.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  platform::TPreparedReport pages;
  try {
    pages = report->Prepare();
  } catch (...) {
    if (!head_open) dm.DispHead->Close();
    throw;
  }
  // The heading's table is closed after the preview, as after every print.
  if (!head_open) dm.DispHead->Close();
  return pages;
}

platform::TPreparedReport PrepareVoucherSearch(VoucherSearchModel& model, TProgram& program) {
  kura::TKuraQuery rows;
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("WWW");
  // Order 1 sorts by date first; any other value goes straight by voucher number, then line
  // number.
  rows.SetSQL(model.Conditions().order == 1 ? "Select * From wdenpyo Order By hizuke, SNo, Sub_No"
                                             : "Select * From wdenpyo Order By SNo, Sub_No");
  rows.Open();
  platform::TPreparedReport pages = PrepareVoucherLineList(rows, program);
  rows.Close();
  return pages;
}

void PreviewVoucherSearch(VoucherSearchModel& model, TProgram& program, QWidget* owner) {
  platform::ShowReportPreview(PrepareVoucherSearch(model, program), owner);
}

}  // namespace app
