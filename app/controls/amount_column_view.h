#pragma once
// The room an amount column needs: the largest amount the books hold either
// way, as the screens show it ("-14,411,518,807,585"), in the grid's font,
// bold included (totals rows may be drawn bold), with the cell's margins.
// A column of amounts at least this wide never cuts a figure.

class QLineEdit;
class QWidget;

namespace app {

// The width in pixels for `grid`'s font and style.
int AmountColumnWidth(const QWidget& grid);

// Makes a box that shows amounts (a sum under a grid) at least as wide as
// the largest amount needs, its frame and margins counted.
void FitAmountBox(QLineEdit& box);

}  // namespace app
