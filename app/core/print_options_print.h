#pragma once
// The print forms' options applied to a report layout by the names every
// layout that offers them uses: the amount columns "memoF1" … "memoF" + n,
// the shading shape "ShapeColor", the group header "GroupHeader1", the data
// band "masterData1" and the page "page1". A layout that lacks a name raises
// platform::EReportError naming it.

#include "platform/report/report.h"

namespace app {

// "0の印刷": option 0 prints zero amounts in memoF1 … memoF<count>, any
// other value leaves them blank.
void ApplyZeroPrintOption(platform::TReport& report, int count, int option);

// Option 0 shows the grey shading of the large-account rows, any other
// value hides it.
void ApplyShadingOption(platform::TReport& report, int option);

// Option 0 starts each group on a new page with its header shown; 1 hides
// the header and runs the groups on. Other values change nothing.
void ApplyPageBreakOption(platform::TReport& report, int option);

// The data band's font size in points, the shading's height from the row
// height in millimetres (to report units, rounded: 5 mm is 19 units) and the
// page's left margin in millimetres.
void ApplyPrintLayout(platform::TReport& report, int font_size, int row_height_mm, int left_margin_mm);

}  // namespace app
