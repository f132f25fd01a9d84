/*
 * Measures, in pixels, whether the amounts on a screen fit the grid columns and line edits that
 * show them. A cell or box counts as an amount by its text, and each is checked twice: with the
 * text it shows now and with the widest amount the books can hold. The checks read live widths, so
 * the screen has to be shown and laid out first, which AtScreenSize does. Failures are reported
 * without stopping, so one run names each place that is too narrow.
 */
#include "app/testing/widest_amounts_view.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

#include "app/controls/edit_ex_view.h"
#include "app/core/amount_text.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app::testing {

namespace {

// The comma tells an amount from a code or a year: "1,000" counts, while "300" does not, so a
// column with only small figures is passed over.
bool ShowsAmount(const QString& text) {
  return text.contains(',') && AmountValue(platform::FromQString(text.trimmed())).has_value();
}

int TextWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

const QString& Widest() {
  static const QString widest = QString::fromStdString(WidestShownAmount());
  return widest;
}

// What a grid's cells leave for their text: the focus frame's margin and a
// pixel on each side, and the grid line.
int CellRoom(const QTableView& grid, int column) {
  // With a focus margin of 2 the side margin is 3, and a column 100 pixels wide leaves 100 - 6 - 1
  // = 93 for text.
  const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
  return grid.columnWidth(column) - 2 * margin - 1;
}

bool ColumnShowsAmounts(const QTableView& grid, int column) {
  const QAbstractItemModel& model = *grid.model();
  for (int row = 0; row < model.rowCount(); ++row)
    if (ShowsAmount(model.index(row, column).data().toString())) return true;
  return false;
}

}  // namespace

const std::string& WidestShownAmount() {
  static const std::string widest = platform::ToQString(AmountShownText(-kLargestAmount)).toStdString();
  return widest;
}

void AtScreenSize(QDialog& screen) {
  // A maximized window would not keep the size set next, so that state is cleared first.
  screen.setWindowState(Qt::WindowNoState);
  screen.resize(1024, 768);
  screen.show();
  platform::testing::SettleEvents();
}

int ExpectAmountsWhole(const QTableView& grid, const std::string& where) {
  int widest_shown = 0;
  const QAbstractItemModel& model = *grid.model();
  for (int column = 0; column < model.columnCount(); ++column) {
    if (grid.isColumnHidden(column)) continue;
    const std::string title = model.headerData(column, Qt::Horizontal).toString().toStdString();
    bool amounts = false;
    for (int row = 0; row < model.rowCount(); ++row) {
      const QModelIndex index = model.index(row, column);
      const QString text = index.data().toString();
      if (!ShowsAmount(text)) continue;
      amounts = true;
      // A cell may carry a font of its own; the grid's font applies only where the model gives
      // none.
      const QVariant font = index.data(Qt::FontRole);
      EXPECT_LE(TextWidth(font.isValid() ? font.value<QFont>() : grid.font(), text), CellRoom(grid, column))
          << where << ": " << title << " cuts " << text.toStdString() << " on row " << row;
      // Equal length to the widest text, sign and commas included, marks the widest kind; the
      // count lets a caller see that such figures were really on show.
      if (text.startsWith('-') && text.size() == Widest().size()) ++widest_shown;
    }
    if (!amounts) continue;
    // The spare room is measured in bold, so that a row shown in bold would fit as well.
    QFont bold = grid.font();
    bold.setBold(true);
    EXPECT_LE(TextWidth(bold, Widest()), CellRoom(grid, column))
        << where << ": " << title << " has no room for " << Widest().toStdString();
  }
  return widest_shown;
}

void ExpectAmountColumnsInSight(const QTableView& grid, const std::string& where) {
  // Column positions are relative to the scroll offset, so the comparison below means something
  // only at offset 0.
  EXPECT_EQ(grid.horizontalScrollBar()->value(), 0) << where;
  for (int column = 0; column < grid.model()->columnCount(); ++column) {
    if (grid.isColumnHidden(column) || !ColumnShowsAmounts(grid, column)) continue;
    // A column at 900 that is 120 wide ends at 1020 and fails in a viewport 1000 wide.
    EXPECT_LE(grid.columnViewportPosition(column) + grid.columnWidth(column), grid.viewport()->width())
        << where << ": " << grid.model()->headerData(column, Qt::Horizontal).toString().toStdString()
        << " runs past the window's right edge";
  }
}

void ExpectAmountBoxesWhole(QWidget& screen, const std::string& where) {
  for (QLineEdit* box : screen.findChildren<QLineEdit*>()) {
    // TEditEx has no meta-object of its own: a cast tells a sum box.
    auto* sum = dynamic_cast<TEditEx*>(box);
    // A sum box is checked even while empty, since an amount may appear in it later; other boxes
    // count only when they show one now.
    if (!box->isVisible() || !(ShowsAmount(box->text()) || (sum != nullptr && sum->Thousands()))) continue;
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
    // A line edit keeps two pixels beside its text within the frame.
    const int room = box->width() - 2 * frame - 4 - box->textMargins().left() - box->textMargins().right();
    const std::string name = box->objectName().toStdString();
    EXPECT_LE(TextWidth(box->font(), box->text()), room) << where << ": " << name << " cuts " << box->text().toStdString();
    EXPECT_LE(TextWidth(box->font(), Widest()), room) << where << ": " << name << " has no room for "
                                                      << Widest().toStdString();
  }
}

}  // namespace app::testing
