/*
 * Builds the two paper forms of the description totals: the grouped totals of an account, and the
 * journal lines behind one description key. Both start from a JSON layout that gets its title and
 * period dates, then have the model's open data sets bound under the names the layout uses, and
 * are finally turned into prepared pages. The Preview functions pass those pages on to the preview
 * screen. Tables opened here just for the heading are closed again, and those already open stay
 * open.
 */
#include "app/ledgers/trial_balance/description_totals_print.h"

#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/ledgers/trial_balance/description_totals_model.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

using platform::Cp932String;

namespace {

// Returns the date field of the first `head` row, formatted by the program for the given kind: 1
// for the period's start, 2 for its end. The text stays empty when the table has no rows, the
// field is missing or the date is null.
Cp932String DescriptionPeriodText(TProgram& program, int kind, const char* utf8_field) {
  kura::TKuraTable& head = *program.DM().head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  Cp932String text;
  const platform::TField* date = head.IsEmpty() ? nullptr : head.FindField(Cp932String::FromUtf8(utf8_field).bytes());
  if (date != nullptr && !date->IsNull()) program.FormatPeriodDate(kind, text, date->AsDateTime());
  // The field belongs to the table, so closing waits until the date has been formatted.
  if (!was_open) head.Close();
  return text;
}

// The layout with its headings: title, period, font of the rows.
std::unique_ptr<platform::TReport> DescriptionLayout(const char* file, TProgram& program, const Cp932String& title) {
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(FindReportLayout(file));
  BindReportHeading(*report, program.DM());
  report->TextByName("memoTitle").Text = title;
  report->SetFontSize("masterData1", 9);
  report->TextByName("memoStart").Text = DescriptionPeriodText(program, 1, "自期日");
  report->TextByName("memoEnd").Text = DescriptionPeriodText(program, 2, "至期日");
  return report;
}

// The heading reads DispHead while the pages are being prepared, so the table must be open for the
// whole of Prepare().
platform::TPreparedReport PreparedWithHeading(platform::TReport& report, TDM& dm) {
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  platform::TPreparedReport pages = report.Prepare();
  if (!head_open) dm.DispHead->Close();
  return pages;
}

}  // namespace

platform::TPreparedReport PrepareDescriptionTotals(DescriptionTotalsModel& model, TProgram& program) {
  std::unique_ptr<platform::TReport> report = DescriptionLayout(
      "ledgers/description_totals.json", program,
      Cp932String(model.Label1().bytes() + Cp932String::FromUtf8("の摘要名による金額集計").bytes()));
  report->SetDataSet("Query1", &model.Query1());
  report->SetDataSet("Query2", &model.Query2());
  return PreparedWithHeading(*report, program.DM());
}

platform::TPreparedReport PrepareDescriptionDetail(DescriptionTotalsModel& model, TProgram& program,
                                                   const Cp932String& key) {
  std::unique_ptr<platform::TReport> report = DescriptionLayout(
      "ledgers/description_detail.json", program,
      Cp932String(key.bytes() + Cp932String::FromUtf8("の明細書印刷").bytes()));
  // The filter is set before Table2 is bound, so that only the lines of this key reach the pages.
  model.FilterDetail(key);
  report->SetDataSet("Table2", &model.Table2());
  platform::TPreparedReport pages = PreparedWithHeading(*report, program.DM());
  // The pages are already prepared at this point and no longer need the table.
  model.Table2().Close();
  return pages;
}

void PreviewDescriptionDetail(DescriptionTotalsModel& model, TProgram& program, QWidget* owner) {
  // The key is taken from the totals row the grid stands on at the moment of the call.
  platform::ShowReportPreview(PrepareDescriptionDetail(model, program, model.CurrentKey()), owner);
}

void PreviewDescriptionTotals(DescriptionTotalsModel& model, TProgram& program, QWidget* owner) {
  platform::ShowReportPreview(PrepareDescriptionTotals(model, program), owner);
}

}  // namespace app
