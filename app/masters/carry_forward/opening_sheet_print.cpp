/*
 * Loads the sheet's layout, binds the lines and the heading to it, overrides three layout settings
 * with the dialog's values and prepares the pages. Bindings and settings have to be in place
 * before Prepare, which builds the pages from them. The preview class only passes the prepared
 * result on to the screen.
 */
#include "app/masters/carry_forward/opening_sheet_print.h"

#include <cmath>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

// Converts the row height to layout units; the product is rounded, so 5 mm gives 18.8975 and then
// 19.
constexpr double kSheetUnitsPerMm = 3.7795;

}  // namespace

platform::TPreparedReport PrepareOpeningSheet(platform::TDataSet& lines, TDM& dm, const TOpeningSheetJob& job) {
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("masters/opening_balance_sheet.json"));
  report->SetDataSet("frxDBDataset1", &lines);
  BindReportHeading(*report, dm);
  report->SetLeftMargin("page1", job.LeftMarginMm);
  report->SetFontSize("masterData1", job.FontSize);
  // Every line is at least the row height; long names make it grow.
  report->ObjectByName("RowShape").Size.Height = std::round(job.RowHeightMm * kSheetUnitsPerMm);
  report->TextByName("TitleText").Text = platform::Cp932String::FromUtf8("開始貸借対照表");
  return report->Prepare();
}

void TOpeningSheetPreview::PrintSheet(platform::TDataSet& lines, const TOpeningSheetJob& job) {
  platform::ShowReportPreview(PrepareOpeningSheet(lines, dm_, job), owner_);
}

}  // namespace app
