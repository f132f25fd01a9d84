#pragma once
// Every report layout reads its heading (corporation, department, period)
// from the report dataset "frxDBDatasetHead" over the data module's
// `DispHead`. This gives a report that dataset and the program's date
// formatter (era or western years), and makes the period dates print with
// the formats TDM::SetHeadDateFormats set. A report is exported with the
// report layer's ExportReportPdf and ExportReportXlsx.

#include "platform/report/report.h"

namespace app {

class TDM;

// The dataset's name in every layout.
inline constexpr char kHeadReportDataSet[] = "frxDBDatasetHead";

// Binds "frxDBDatasetHead" to `dm.DispHead` and dates to app::FormatDate.
// Texts that print `会計期首`, `自期日` or `至期日` of that dataset without a
// format of their own take the data module's formats in force: call it after
// SetHeadDateFormats.
void BindReportHeading(platform::TReport& report, TDM& dm);

}  // namespace app
