#pragma once
// Breaking a text into the lines it prints in a box of a given width: the
// run breaks wrapped texts once, so that the height a row grows to and the
// lines drawn on paper are the same lines whatever the device.

#include <QString>

#include <vector>

#include "platform/report/report_style.h"

namespace platform {

struct TReportTextLines {
  std::vector<QString> Lines;
  double LineHeight = 0;  // report units
};

// `text` broken at line breaks and where it passes `width` report units in
// `font` (between words, or between any two characters of Japanese text);
// a line never comes out empty of what the text holds.
TReportTextLines BreakReportText(const TReportFont& font, const QString& text, double width);

}  // namespace platform
