#pragma once
// Checks that a screen shows every amount whole: every amount a grid or a
// line edit shows fits it, every grid column or box of amounts has room for
// the largest amount the books hold either way ("-14,411,518,807,585"), and
// a grid shows its amount columns without scrolling sideways. A cut figure
// would be drawn with "…" (or, in a box, lose its first digits).

#include <string>

class QDialog;
class QTableView;
class QWidget;

namespace app::testing {

// The largest amount, negative, as the screens show it.
const std::string& WidestShownAmount();

// Shows the screen at 1024 × 768.
void AtScreenSize(QDialog& screen);

// Every amount the grid shows fits its column, and every column that shows
// amounts has room for the widest. Returns how many of its amounts have
// fourteen digits and a sign, the widest kind.
int ExpectAmountsWhole(const QTableView& grid, const std::string& where);

// The grid's amount columns lie inside its window, scrolled to its left
// edge.
void ExpectAmountColumnsInSight(const QTableView& grid, const std::string& where);

// The screen's line edits that show amounts (and the sum boxes that are
// made for them): their amounts fit, and so would the widest.
void ExpectAmountBoxesWhole(QWidget& screen, const std::string& where);

}  // namespace app::testing
