#include "app/ledgers/fund_check/fund_check_print.h"

#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/ledgers/fund_check/fund_check_model.h"
#include "engine/components/kura_table.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

platform::TPreparedReport PrepareFundCheck(FundCheckModel& model) {
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout("ledgers/fund_check.json"));
  // `WK05` as its FormShow built it, then the amounts without a fund line.
  report->TextByName("MemoUnrouted").Text = model.UnroutedText();
  report->BandByName("SummaryUnrouted").Visible = !model.UnroutedText().empty();
  // A cursor of its own, so that the print leaves the grid's row alone.
  kura::TKuraTable rows;
  rows.SetSessionName("BBB");
  rows.SetDatabaseName("WWW");
  rows.SetTableName("WK05");
  rows.Open();
  report->SetDataSet("WK05", &rows);
  platform::TPreparedReport pages = report->Prepare();
  rows.Close();
  return pages;
}

void PreviewFundCheck(FundCheckModel& model, QWidget* owner) {
  platform::ShowReportPreview(PrepareFundCheck(model), owner);
}

}  // namespace app
