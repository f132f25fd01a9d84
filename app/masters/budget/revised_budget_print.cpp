/*
 * Loads the report layout that fits the job's statement, binds the selected rows and the heading
 * to it, and applies the job's texts, sizes, switches and columns. The pages are prepared last,
 * from the finished settings, and the preview class shows the result. The personnel layout differs
 * from the other in its total line, which is fed through report variables.
 */
#include "app/masters/budget/revised_budget_print.h"

#include "app/controls/report_layouts_print.h"
#include "app/masters/budget/statement_layout_print.h"
#include "app/masters/budget/statement_objects_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

// An absent total is passed as Null and not as 0, so the report can tell it from a real zero.
platform::TVariant RevisedTotal(const std::optional<long long>& amount) {
  return amount ? platform::TVariant(static_cast<double>(*amount)) : platform::TVariant::Null();
}

// The header cells, the detail cells and the total line take the columns of
// the note option alike.
void PlaceRevisedColumns(platform::TReport& report, const TRevisedColumns& columns, bool personnel) {
  const double to_mm = 10;  // the columns are given in centimetres
  PlaceStatementColumn(report, "HeadName", 0, columns.account_width * to_mm);
  PlaceStatementColumn(report, "NameText", 0, columns.account_width * to_mm);
  if (personnel) PlaceStatementColumn(report, "TotalName", 0, columns.account_width * to_mm);
  for (int i = 0; i < 3; ++i) {
    // The columns count from 0 but the report objects from 1. An amount width of 2.5 becomes 25 mm
    // for the header, detail and total cells alike.
    const std::string n = std::to_string(i + 1);
    const double left = columns.amount_left[i] * to_mm, width = columns.amount_width * to_mm;
    PlaceStatementColumn(report, "HeadKin" + n, left, width);
    PlaceStatementColumn(report, "memoF" + n, left, width);
    if (personnel) PlaceStatementColumn(report, "TotalKin" + n, left, width);
  }
  for (const char* note : {"HeadNote", "NoteText"}) {
    // The note cells have a fixed place, 135 mm from the left and 35 mm wide; the option only
    // shows or hides them.
    PlaceStatementColumn(report, note, 135, 35);
    report.SetVisible(note, columns.notes);
  }
  if (personnel) {
    PlaceStatementColumn(report, "TotalNote", 135, 35);
    report.SetVisible("TotalNote", columns.notes);
  }
}

}  // namespace

std::string RevisedBudgetLayout(const TRevisedBudgetJob& job) {
  return FindReportLayout(job.Statement == 2 ? "masters/revised_personnel.json" : "masters/revised_budget.json");
}

platform::TPreparedReport PrepareRevisedBudget(platform::TDataSet& rows, TDM& dm, const TRevisedBudgetJob& job) {
  RegisterStatementObjects();
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(RevisedBudgetLayout(job));
  report->SetDataSet("frxDBDataset1", &rows);
  BindReportHeading(*report, dm);
  const bool personnel = job.Statement == 2;
  report->TextByName("TitleText").Text = job.Title;
  report->SetFontSize("masterData1", job.FontSize);
  SetStatementRowHeight(*report, "masterData1", job.RowHeightMm);
  report->TextByName("PeriodText").Text = job.Period;
  report->SetVisible("PeriodText", job.PeriodShown);
  report->SetVisible("DeptNameText", job.DeptName);
  report->TextByName("PrintDateText").Text = job.PrintDate;
  report->SetVariable("StartPage", platform::TVariant(job.StartPage));
  report->SetVisible("PageText", job.PageNumbers);
  // The group header is touched only for the activity and fund statements.
  if (!personnel) report->SetStartNewPage("GroupHeader1", job.PageBreak);
  for (int i = 1; i <= 3; ++i) report->SetHideZeros("memoF" + std::to_string(i), job.HideZeros);
  report->SetVisible("ShapeColor", job.Shading);
  PlaceRevisedColumns(*report, job.Columns, personnel);
  if (personnel) {
    for (int i = 0; i < 3; ++i)
      report->SetVariable("Total" + std::to_string(i + 1), RevisedTotal(job.PersonnelTotal[i]));
  }
  report->SetLeftMargin("page1", job.LeftMarginMm);
  return report->Prepare();
}

void TRevisedBudgetPreview::PrintRevised(platform::TDataSet& rows, const TRevisedBudgetJob& job) {
  // Preparing reads the rows to the end before the preview opens, so the rows must be open on
  // entry.
  platform::ShowReportPreview(PrepareRevisedBudget(rows, dm_, job), owner_);
}

}  // namespace app
