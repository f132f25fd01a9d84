/*
 * Converts millimetres to report units and writes them into a report's detail band, its objects
 * and its columns.
 */
#include "app/masters/budget/statement_layout_print.h"

#include <cmath>

namespace app {

void SetStatementRowHeight(platform::TReport& report, const std::string& band, int mm) {
  // 5 mm gives 18.8975, rounded to 19 units.
  const double units = std::round(mm * kStatementUnitsPerMm);
  platform::TReportBand& detail = report.BandByName(band);
  detail.Height = units;
  for (const auto& object : detail.Objects) object->Size.Height = units;
}

void PlaceStatementColumn(platform::TReport& report, const std::string& name, double left_mm, double width_mm) {
  platform::TReportPrintable& object = report.ObjectByName(name);
  // Columns are not rounded: 10 mm stays 37.795 units.
  object.Size.Left = left_mm * kStatementUnitsPerMm;
  object.Size.Width = width_mm * kStatementUnitsPerMm;
}

}  // namespace app
