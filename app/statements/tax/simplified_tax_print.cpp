/*
 * Prepares the two reports of the simplified method, each from its own layout and query. The
 * layout is loaded and its headings and data set are bound first; for the summary the class
 * amounts are then filled in from the model's totals, and Prepare turns it all into pages. The
 * model must have finished a run before, since the queries read the work folder's tables and the
 * class amounts come from that run.
 */
#include "app/statements/tax/simplified_tax_print.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "app/statements/tax/simplified_tax_model.h"
#include "app/statements/tax/tax_print_texts.h"
#include "app/statements/tax/tax_sql.h"
#include "engine/components/kura_query.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

using platform::Cp932String;

platform::TPreparedReport PrepareSimplifiedTax(SimplifiedTaxModel& model, TProgram& program, int report_kind,
                                               const Cp932String& title) {
  const bool summary = report_kind == 0;
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(
      FindReportLayout(summary ? "statements/tax_simple_summary.json" : "statements/tax_simple_entries.json"));
  TDM& dm = program.DM();
  BindReportHeading(*report, dm);
  report->SetDataSet("frxDBDataset3", dm.DispHead);
  report->TextByName("memoTitle").Text = title;
  report->TextByName("memoStart").Text =
      Cp932String(TaxPeriodText(program, 1).bytes() + TaxPeriodText(program, 2).bytes());
  // The report refers to this local query while it prepares, so the query is closed only after
  // Prepare has returned.
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("WWW");
  query.SetSQL(summary ? tax_sql::kSimpleAccounts : tax_sql::kSimpleSides);
  query.Open();
  report->SetDataSet(summary ? "frxDBDataset1" : "frxDBDataset2", &query);
  if (summary) {
    // Each class's rows summed per rate, divided by that rate's factor:
    // computed here, whole yen, rather than as expressions in the layout.
    auto yen = [](double value) {
      // Rounds half away from zero, and what comes to 0 prints as a blank: 0.4 gives an empty
      // text, 0.5 gives 1. A -0.4 rounds to minus zero, which also compares equal to 0.
      const double rounded = std::round(value);
      return rounded == 0 ? Cp932String() : Cp932String(TaxNumberText(rounded, 0, 0));
    };
    // Class numbers are used as indexes directly, so entry 0 is not printed. Class 3 fills
    // Non_kin3, T_kin3 and S_kin3, names the summary layout has to contain.
    for (int i = 1; i <= 6; ++i) {
      const TSimpleClassSummary& c = model.Totals().Classes[i];
      const std::string n = std::to_string(i);
      report->TextByName("Non_kin" + n).Text = yen(c.Net);
      report->TextByName("T_kin" + n).Text = yen(c.Base);
      report->TextByName("S_kin" + n).Text = yen(c.Tax);
    }
  }
  // The heading data set belongs to the data module and may be in use elsewhere: it is opened only
  // when closed, and then closed again, so it is left as it was found.
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  platform::TPreparedReport pages = report->Prepare();
  if (!head_open) dm.DispHead->Close();
  query.Close();
  return pages;
}

// The pages are complete before the preview opens, so the preview needs neither the query nor the
// model.
void PreviewSimplifiedTax(SimplifiedTaxModel& model, TProgram& program, int report, const Cp932String& title,
                          QWidget* owner) {
  platform::ShowReportPreview(PrepareSimplifiedTax(model, program, report, title), owner);
}

}  // namespace app
