/*
 * Turns one of the chart screen's prints into prepared report pages, or shows them in the preview.
 * SourceOf pairs each print with its layout and SQL, and QueryDatabase decides which folder the
 * SQL runs in. The check list needs one step more: its work table is rebuilt from the charts
 * before the query reads it.
 */
#include "app/masters/charts/chart_print.h"

#include <memory>

#include "app/controls/report_layouts_print.h"
#include "app/masters/charts/chart_print_sql.h"
#include "app/tables/table_access.h"
#include "app/totals/account_check_list.h"
#include "engine/components/kura_query.h"
#include "platform/os/cp932.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_preview_screen.h"

namespace app {

namespace {

struct TChartPrintSource {
  const char* layout;
  const char* sql;
};

TChartPrintSource SourceOf(TChartPrint print) {
  switch (print) {
    case TChartPrint::Accounts:
      return {"masters/chart_accounts.json", chart_print_sql::kAccounts};
    case TChartPrint::FundLines:
      return {"masters/chart_fund_lines.json", chart_print_sql::kFundLines};
    case TChartPrint::SubAccounts:
      return {"masters/chart_sub_accounts.json", chart_print_sql::kSubAccounts};
    case TChartPrint::CheckList:
      break;
  }
  return {"masters/chart_check_list.json", chart_print_sql::kCheckList};
}

// The database a print's query reads.
std::string QueryDatabase(TChartPrint print, const std::string& chart_database) {
  // Two prints ignore the screen's database: sub-accounts read "AAA", and the check list reads
  // `WTBL` from "WWW", where the builder leaves it.
  if (print == TChartPrint::SubAccounts) return "AAA";
  if (print == TChartPrint::CheckList) return "WWW";
  return chart_database;
}

}  // namespace

std::string ChartPrintLayout(TChartPrint print) { return FindReportLayout(SourceOf(print).layout); }

platform::TPreparedReport PrepareChartPrint(TDM& dm, TChartPrint print, const std::string& database) {
  if (print == TChartPrint::CheckList) {
    // The builder's charts are the screen's (a template chart in template
    // mode); its `WTBL` stays in the work folder.
    TCalcM builder(dm);
    // Both tables must be repointed before the build, or the list would not follow the chart the
    // caller asked for.
    PointTable(*builder.KamokuTB, database, "kamoku");
    PointTable(*builder.Kamoku2TB, database, "kamoku2");
    builder.BuildAccountCheckList();
  }
  std::unique_ptr<platform::TReport> report = platform::LoadReportLayout(ChartPrintLayout(print));
  kura::TKuraQuery rows;
  rows.SetName("ChartPrintQuery");
  rows.SetSessionName("BBB");
  rows.SetDatabaseName(QueryDatabase(print, database));
  rows.SetSQL(platform::Cp932String::FromUtf8(SourceOf(print).sql).bytes());
  rows.Open();
  // The name has to match the one the layout's bands refer to.
  report->SetDataSet("frxDBDataset1", &rows);
  // Prepare reads the rows, so the query stays open until it returns; the pages are handed back
  // after the close.
  platform::TPreparedReport pages = report->Prepare();
  rows.Close();
  return pages;
}

void PreviewChartPrint(TDM& dm, TChartPrint print, const std::string& database, QWidget* owner) {
  platform::ShowReportPreview(PrepareChartPrint(dm, print, database), owner);
}

}  // namespace app
