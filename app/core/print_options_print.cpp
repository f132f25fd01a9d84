#include "app/core/print_options_print.h"

#include <cmath>
#include <string>

namespace app {
namespace {

// Report units (96 per inch) per millimetre, as the layouts were drawn.
constexpr double kUnitsPerMillimetre = 3.7795;

}  // namespace

void ApplyZeroPrintOption(platform::TReport& report, int count, int option) {
  for (int i = 1; i <= count; ++i) report.SetHideZeros("memoF" + std::to_string(i), option != 0);
}

void ApplyShadingOption(platform::TReport& report, int option) {
  report.SetVisible("ShapeColor", option == 0);
}

void ApplyPageBreakOption(platform::TReport& report, int option) {
  if (option != 0 && option != 1) return;
  report.SetVisible("GroupHeader1", option == 0);
  report.SetStartNewPage("GroupHeader1", option == 0);
}

void ApplyPrintLayout(platform::TReport& report, int font_size, int row_height_mm, int left_margin_mm) {
  report.SetFontSize("masterData1", font_size);
  // The layouts spell the shape "Shapecolor" here; names match without
  // regard to case.
  report.SetHeight("Shapecolor", std::round(row_height_mm * kUnitsPerMillimetre));
  report.SetLeftMargin("page1", left_margin_mm);
}

}  // namespace app
