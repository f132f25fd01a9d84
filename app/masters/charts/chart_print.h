#pragma once
// The chart screen's prints: the activity chart "総勘定科目の一覧表", the
// fund chart "資金収支科目の一覧表", the sub-accounts "補助科目の一覧表" and the
// check list of the accounts beside their fund lines "科　　目　　連　　携　　表",
// each on its layout reports/masters/chart_*.json over "frxDBDataset1".

#include <string>

#include "platform/report/report.h"

class QWidget;

namespace app {

class TDM;

enum class TChartPrint { Accounts, FundLines, SubAccounts, CheckList };

// The layout file of a print.
std::string ChartPrintLayout(TChartPrint print);

// The pages of `print`. `database` is the chart screen's: "AAA" or a
// template folder; the charts and the check list read it, the sub-accounts
// are always the data folder's. The check list is built anew in the work
// folder's `WTBL` first.
platform::TPreparedReport PrepareChartPrint(TDM& dm, TChartPrint print, const std::string& database);

// Shows the pages in the report preview.
void PreviewChartPrint(TDM& dm, TChartPrint print, const std::string& database, QWidget* owner);

}  // namespace app
