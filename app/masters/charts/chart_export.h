#pragma once
// "エクセル出力" of the chart screen's grids and "CSV出力" of its survey
// tab: the rows of the grid, under the grid's column titles, through the
// data grid's export (a CP932 CSV file and an .xlsx sheet opened on the
// desktop, TLibXGridModel::CopyExcel).

#include <string>

namespace app {

class TLibXGridModel;

enum class TChartGrid { Accounts, FundLines, SurveyAccounts, SurveyFundLines };

// Exports `grid` of the charts in `database` ("AAA" or a template folder)
// with `exporter`'s settings; the sheet is named after the grid's tab. True
// when the sheet was handed to the desktop; failures are the exporter's
// messages.
bool ExportChartGrid(const std::string& database, TChartGrid grid, TLibXGridModel& exporter);

}  // namespace app
