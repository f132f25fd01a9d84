#pragma once
// What the budget statements' prints set on their layouts alike: the row
// height of the detail band and everything on it, moved columns, a font
// chosen for the detail rows.

#include <string>

#include "platform/report/report.h"

namespace app {

// Report units (96 per inch) per millimetre, as the layouts are drawn.
inline constexpr double kStatementUnitsPerMm = 3.7795;

// The band and every object on it become `mm` millimetres high (rounded to
// report units), so that the shading, the frames and the stroke of a row
// keep to the row.
void SetStatementRowHeight(platform::TReport& report, const std::string& band, int mm);

// Places the object `name` at `left_mm` with `width_mm` (millimetres from the
// band's left edge).
void PlaceStatementColumn(platform::TReport& report, const std::string& name, double left_mm, double width_mm);

}  // namespace app
