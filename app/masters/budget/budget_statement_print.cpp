/*
 * Lays a prepared selection out on paper. The job picks one of three layouts, its options are
 * applied to named objects in that layout, and the report is then run over the rows into finished
 * pages. Options for objects that a layout lacks are skipped by kind, so a renamed object has to
 * be changed both here and in the layout. The preview class connects this to the statement model
 * as its printer.
 */
#include "app/masters/budget/budget_statement_print.h"

#include "app/controls/report_layouts_print.h"
#include "app/masters/budget/statement_layout_print.h"
#include "app/masters/budget/statement_objects_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

// The detail rows' font from the font dialog, whole.
void ApplyDetailFont(platform::TReport& report, const TDetailFont& font) {
  for (const auto& object : report.BandByName("masterData1").Objects) {
    // The band also holds shapes and lines, which have no font to set.
    auto* text = dynamic_cast<platform::TReportText*>(object.get());
    if (text == nullptr) continue;
    text->Font.Name = font.Name;
    text->Font.Size = font.Size;
    text->Font.Bold = font.Bold;
    text->Font.Italic = font.Italic;
  }
}

// With the note column the name column narrows to 60 mm and the amounts to
// 25 mm, leaving 35 mm for the notes.
void ShowNoteColumn(platform::TReport& report, bool next_year) {
  PlaceStatementColumn(report, "HeadName", 0, 60);
  PlaceStatementColumn(report, "NameText", 0, 60);
  for (int i = 0; i < 3; ++i) {
    // The amounts start at 60, 85 and 110 mm and end at 135, where the notes begin.
    PlaceStatementColumn(report, "HeadKin" + std::to_string(i + 1), 60 + 25 * i, 25);
    PlaceStatementColumn(report, "memoF" + std::to_string(i + 1), 60 + 25 * i, 25);
  }
  // The stroke lies over the third amount, so it has to move with that column.
  PlaceStatementColumn(report, "StrokeLine", 110, 25);
  report.SetVisible("HeadNote", true);
  report.SetVisible("NoteText", true);
  auto& note = report.TextByName("NoteText");
  note.FieldName = platform::Cp932String::FromUtf8(next_year ? "注記２" : "注記").bytes();
}

}  // namespace

std::string BudgetStatementLayout(const TBudgetStatementJob& job) {
  // Tested before the kind, because the corrections have their own layout whichever budget they
  // belong to.
  if (job.Corrections) return FindReportLayout("masters/budget_corrections.json");
  return FindReportLayout(job.Kind >= 4 ? "masters/budget_personnel.json" : "masters/budget_statement.json");
}

platform::TPreparedReport PrepareBudgetStatement(platform::TDataSet& rows, TDM& dm, const TBudgetStatementJob& job) {
  // Has to come before the load, since the layouts use the statements' own object types.
  RegisterStatementObjects();
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(BudgetStatementLayout(job));
  report->SetDataSet("frxDBDataset1", &rows);
  BindReportHeading(*report, dm);
  const bool personnel = job.Kind >= 4 && !job.Corrections;
  if (!personnel) report->SetLeftMargin("page1", job.LeftMarginMm);
  report->TextByName("TitleText").Text = job.Title;
  report->TextByName("PeriodText").Text = job.Period;
  SetStatementRowHeight(*report, "masterData1", job.RowHeightMm);
  report->SetFontSize("masterData1", job.FontSize);
  // Applied after the band's font size, so the dialog's whole font is what remains.
  if (job.DetailFont) ApplyDetailFont(*report, *job.DetailFont);
  report->SetVisible("DeptNameText", job.DeptName);
  if (!personnel && !job.Corrections) report->SetStartNewPage("GroupHeader1", job.PageBreak);
  report->SetVisible("PageText", job.PageNumbers);
  report->SetVariable("StartPage", platform::TVariant(job.StartPage));
  // The number of `memoF` columns differs by layout: six for corrections, one for personnel, three
  // otherwise.
  const int amounts = job.Corrections ? 6 : personnel ? 1 : 3;
  for (int i = 1; i <= amounts; ++i) report->SetHideZeros("memoF" + std::to_string(i), job.HideZeros);
  report->SetVisible("ShapeColor", job.Shading);
  if (personnel) {
    // Without a total row the variable is null, which keeps "no total" apart from a total of 0.
    report->SetVariable("PersonnelTotal", job.PersonnelTotal ? platform::TVariant(static_cast<double>(*job.PersonnelTotal))
                                                             : platform::TVariant::Null());
    report->SetHideZeros("TotalText", job.HideZeros);
  }
  if (!personnel && !job.Corrections && job.Notes) ShowNoteColumn(*report, job.Kind == 2 || job.Kind == 3);
  return report->Prepare();
}

void TBudgetStatementPreview::PrintStatement(platform::TDataSet& rows, const TBudgetStatementJob& job) {
  // The pages are complete before the preview gets them, so it does not need the rows afterwards.
  platform::ShowReportPreview(PrepareBudgetStatement(rows, dm_, job), owner_);
}

}  // namespace app
