/*
 * Prints the schedule by running a query of its own over the stored rows, so an edit must be
 * posted beforehand to appear on paper. The layout gets its heading from the data module and its
 * detail rows from the query, and a handler on the detail band picks the amount or the dash for
 * each row. The data sets are needed only until the report is prepared; the preview works on the
 * finished result.
 */
#include "app/statements/schedules/basic_fund_schedule_print.h"

#include <memory>
#include <string>

#include "app/controls/report_layouts_print.h"
#include "app/program/data_module.h"
#include "app/program/head_report_print.h"
#include "app/program/program.h"
#include "engine/components/kura_query.h"
#include "platform/data/field.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_objects.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

constexpr char kBasicFundPrintSql[] =
    "Select * From kihonkinmeisai"
    " Order By code,Subcode";

}  // namespace

platform::TPreparedReport PrepareBasicFundSchedule(TProgram& program, bool corporation_name) {
  std::unique_ptr<platform::TReport> report =
      platform::LoadReportLayout(FindReportLayout("statements/basic_fund_schedule.json"));
  TDM& dm = program.DM();
  kura::TKuraQuery query;
  query.SetSessionName("BBB");
  query.SetDatabaseName("AAA");
  query.SetSQL(kBasicFundPrintSql);
  const bool head_open = dm.DispHead->Active();
  if (!head_open) dm.DispHead->Open();
  // Runs on every way out, exceptions included, and after Prepare has built the result. `DispHead`
  // is shared through the data module, so it is closed only if it was opened here.
  struct CloseAfter {
    kura::TKuraQuery& query;
    TDM& dm;
    bool head_open;
    ~CloseAfter() {
      query.Close();
      if (!head_open) dm.DispHead->Close();
    }
  } close_after{query, dm, head_open};
  program.SetHeadDateFormats(0);
  BindReportHeading(*report, dm);
  report->ObjectByName("QRDBTextCorporation").Visible = corporation_name;
  query.Open();
  report->SetDataSet("Query1", &query);

  platform::TReportPrintable& amount = report->ObjectByName("QRDBTextKumiireyou");
  platform::TReportPrintable& dash = report->ObjectByName("QRLabelDash");
  report->BandByName("DetailBand1").OnBeforePrint = [&](platform::TReportBand&, const platform::TReportContext&) {
    // Codes compare as text. "11100" keeps its amount; "31031" with "200" shows the dash even when
    // the table holds 700000; "31031" with "100" is a heading and gets no dash.
    const bool dashed = query.FieldByName("code")->AsString().bytes() > std::string("30000") &&
                        query.FieldByName("Subcode")->AsString().bytes() != "100";
    // Both are set for every row, since the same two objects serve all rows and would keep the
    // previous row's state.
    amount.Visible = !dashed;
    dash.Visible = dashed;
  };
  return report->Prepare();
}

void PreviewBasicFundSchedule(TProgram& program, bool corporation_name, QWidget* owner) {
  platform::ShowReportPreview(PrepareBasicFundSchedule(program, corporation_name), owner);
}

}  // namespace app
