/*
 * Shows a dataset in a table view and keeps the two in step both ways. The table model's callbacks
 * bring resets and record changes in, where the columns are laid out and the cursor is moved to
 * the dataset's row. A row picked by the user goes out through currentChanged to the rows. Two
 * flags, following_ and laying_out_, mark changes the grid makes itself so that they are not taken
 * for the user's. The exports first store the widths on show.
 */
#include "app/controls/lib_x_grid_view.h"

#include <algorithm>

#include <QHeaderView>
#include <QStyle>

#include "app/controls/amount_column_view.h"
#include "app/controls/grid_column_widths.h"
#include "platform/data/numeric_field.h"
#include "platform/data/abort.h"

namespace app {

// table_ is built on the rows inside model_, so model_ has to stay declared before it.
TLibXGrid::TLibXGrid(QWidget* parent) : QTableView(parent), table_(model_.Rows(), this) {
  setModel(&table_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  verticalHeader()->setVisible(false);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  table_.OnReset = [this] { ApplyColumnWidths(); };
  table_.OnCurrentRowChanged = [this](int row) { FollowCurrentRow(row); };
  // A width the user drags is kept; the grid's own laying out keeps the
  // widths as given, to lay them out again when the grid is resized.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    // Setting or hiding a column also resizes its header section, so without these checks a layout
    // would overwrite the stored widths with its own results.
    if (!laying_out_ && !isColumnHidden(column)) model_.Rows().SetColumnWidth(column, size);
  });
}

TLibXGrid::~TLibXGrid() {
  // The callbacks hold `this`; they are cleared before the members and the base view are torn
  // down, so a late notice cannot reach a half-destroyed grid.
  table_.OnReset = nullptr;
  table_.OnCurrentRowChanged = nullptr;
}

void TLibXGrid::SetDataSource(platform::TDataSource* source) { model_.Rows().SetDataSource(source); }

void TLibXGrid::SetColumns(std::vector<TGridColumn> columns) { model_.Rows().SetColumns(std::move(columns)); }

void TLibXGrid::SetReadOnly(bool read_only) { table_.SetReadOnly(read_only); }

bool TLibXGrid::ShowsAmounts(int column) const {
  if (model_.Rows().Columns()[static_cast<std::size_t>(column)].Amount) return true;
  // Yen, or a number shown with thousands separators.
  const platform::TField* field = model_.Rows().ColumnField(column);
  // A column without a field gives null here; both casts then give null and the column is not one
  // of amounts.
  if (dynamic_cast<const platform::TCurrencyField*>(field) != nullptr) return true;
  const auto* number = dynamic_cast<const platform::TNumericField*>(field);
  return number != nullptr && number->DisplayFormat.bytes().find(',') != std::string::npos;
}

void TLibXGrid::LayOutColumns() {
  const std::vector<TGridColumn>& columns = model_.Rows().Columns();
  std::vector<bool> amount;
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) amount.push_back(ShowsAmounts(c));
  // The room for the columns once laid out, a vertical scroll bar kept
  // room for, as rows may come and go.
  int room = 0;
  if (isVisible()) {
    room = contentsRect().width() - 1;
    // With contents 401 wide and a scroll bar of 17, the room is 401 - 1 - 17 = 383.
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
      room -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  }
  const std::vector<int> widths = LaidOutColumnWidths(columns, amount, AmountColumnWidth(*this), room);
  laying_out_ = true;
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
    setColumnHidden(c, widths[c] <= 0);
    if (widths[c] > 0 && columnWidth(c) != widths[c]) setColumnWidth(c, widths[c]);
  }
  laying_out_ = false;
}

void TLibXGrid::ApplyColumnWidths() {
  LayOutColumns();
  // A model reset clears the view's current index, so the cursor is put back on the dataset's row.
  FollowCurrentRow(model_.Rows().CurrentRow());
}

void TLibXGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  LayOutColumns();
}

void TLibXGrid::FollowCurrentRow(int row) {
  if (row < 0 || row >= table_.rowCount()) return;
  following_ = true;
  // With no current index, as after a reset, the remembered column is used, cut to the last one:
  // column 5 in a grid now of 3 columns becomes 2.
  const int column = currentIndex().isValid() ? currentIndex().column() : column_;
  setCurrentIndex(table_.index(row, std::min(column, std::max(0, table_.columnCount() - 1))));
  following_ = false;
}

void TLibXGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) column_ = current.column();
  // Only a user's move to another row moves the dataset; a sideways move just updates column_.
  if (following_ || !current.isValid() || current.row() == previous.row()) return;
  // This runs inside Qt's event handling, which exceptions must not pass through.
  try {
    model_.Rows().GotoRow(current.row());
  } catch (...) {
    platform::HandleApplicationException();
  }
}

void TLibXGrid::SyncColumnWidths() {
  const int count = static_cast<int>(model_.Rows().Columns().size());
  for (int c = 0; c < count; ++c) model_.Rows().SetColumnWidth(c, isColumnHidden(c) ? 0 : columnWidth(c));
}

int TLibXGrid::CopyCsvFile() {
  SyncColumnWidths();
  return model_.CopyCsvFile();
}

bool TLibXGrid::CopyExcel() {
  SyncColumnWidths();
  return model_.CopyExcel();
}

void TLibXGrid::UsingSet(platform::TField* field, const Cp932String& format) {
  model_.UsingSet(field, format);
  // A format with thousands makes a column of amounts.
  LayOutColumns();
}

void CloseGridScreenOnce(bool& closed, std::span<TLibXGrid* const> grids, const std::function<void()>& close) {
  if (closed) return;
  // Set before the work starts, so a second call does nothing even if it comes during the closing
  // or after a failure.
  closed = true;
  try {
    for (TLibXGrid* grid : grids) grid->SetDataSource(nullptr);
    close();
  } catch (...) {
    platform::HandleApplicationException();
  }
}

}  // namespace app
