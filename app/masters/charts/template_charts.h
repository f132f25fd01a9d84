#pragma once
// The template charts of accounts the program folder ships: "Data1"
// (教育・管理一体型) and "Data2" (教育・管理分離型), kept as CSV files in
// resources/charts and built into the program, so that the installed
// program, the tests and a fresh clone all have them. The department
// register copies one of them into a new data folder; start-up lays them
// into the program folder when they are missing.

#include <string>
#include <string_view>
#include <vector>

#include "app/masters/charts/chart_records.h"

namespace app {

// One shipped template: its folder number ("Data" + number) and the CP932
// CSV texts of its charts, each with a header line of field names.
struct TShippedTemplateChart {
  int number = 0;
  std::string_view accounts;      // kamoku.CSV: code, 科目名, FlgA … FlgI
  std::string_view fund_lines;    // kamoku2.CSV: SNo, code, 科目名, FlgA … FlgI
  std::string_view sub_accounts;  // hojokamoku.CSV: kamoku_CD, hojo_CD, 補助科目名
};

// The templates built into the program, in folder order (the build writes
// this list from resources/charts).
const std::vector<TShippedTemplateChart>& ShippedTemplateCharts();

// A template's rows.
struct TTemplateChart {
  std::vector<TKamokuRow> accounts;
  std::vector<TKamoku2Row> fund_lines;
  std::vector<THojokamokuRow> sub_accounts;
};

// The rows of a shipped template. Each file's columns are bound by its
// header's field names; an empty value is an empty flag. Throws ECsvError
// naming the file and the line for a text that does not read: a missing
// key column, a flag or `SNo` that is not a whole number.
TTemplateChart ReadTemplateChart(const TShippedTemplateChart& shipped);

// Lays every shipped template into `program_dir` (ending with '/') as the
// tables `kamoku`, `kamoku2` and `Hojokamoku` of its folder "Data1",
// "Data2" …, in the data folder's layouts, when the folder holds none of
// the three: a template that holds any of them is the user's and stays as
// it is. Returns the numbers of the templates laid down. On a failure the
// template's tables written so far are taken away again (and its folder
// when this call made it), so that the next start lays it anew; the
// failure propagates.
std::vector<int> InstallTemplateCharts(const std::string& program_dir);

}  // namespace app
