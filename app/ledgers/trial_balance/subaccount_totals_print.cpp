/*
 * Turns the model's current rows and sums into report pages. It loads the layout, fills in
 * heading, title and period, binds the two queries and prepares the pages, which the preview then
 * shows. The model must have its rows open beforehand, since nothing here opens its queries. The
 * header tables belong to the shared data module, so their open or closed state is restored after
 * use.
 */
#include "app/ledgers/trial_balance/subaccount_totals_print.h"

#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/ledgers/trial_balance/subaccount_totals_model.h"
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

// The work header's period bound as the period memos print it.
Cp932String SubAccountPeriodText(TProgram& program, int kind, const char* utf8_field) {
  // Another screen may be using the shared table, so it is closed again only if it was opened
  // here.
  kura::TKuraTable& head = *program.DM().head;
  const bool was_open = head.Active();
  if (!was_open) head.Open();
  head.First();
  Cp932String text;
  // An empty header, a missing field or a null date leaves the text empty.
  const platform::TField* date = head.IsEmpty() ? nullptr : head.FindField(Cp932String::FromUtf8(utf8_field).bytes());
  if (date != nullptr && !date->IsNull()) program.FormatPeriodDate(kind, text, date->AsDateTime());
  if (!was_open) head.Close();
  return text;
}

}  // namespace

platform::TPreparedReport PrepareSubAccountTotals(SubAccountTotalsModel& model, TProgram& program) {
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("ledgers/subaccount_totals.json"));
  TDM& dm = program.DM();
  BindReportHeading(*report, dm);
  report->TextByName("memoTitle").Text = Cp932String::FromUtf8("補助科目による金額集計");
  report->SetFontSize("masterData1", 9);
  report->TextByName("memoStart").Text = SubAccountPeriodText(program, 1, "自期日");
  report->TextByName("memoEnd").Text = SubAccountPeriodText(program, 2, "至期日");
  report->SetDataSet("Query1", &model.Query1());
  report->SetDataSet("Query2", &model.Query2());
  // DispHead has to stay open until Prepare has returned, as the pages are built there.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  platform::TPreparedReport pages = report->Prepare();
  if (!head_open) dm.DispHead->Close();
  return pages;
}

void PreviewSubAccountTotals(SubAccountTotalsModel& model, TProgram& program, QWidget* owner) {
  platform::ShowReportPreview(PrepareSubAccountTotals(model, program), owner);
}

}  // namespace app
