#include "app/controls/lib_x_grid_view.h"

#include <algorithm>

#include <QHeaderView>

#include "app/controls/amount_column_view.h"
#include "platform/data/abort.h"

namespace app {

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
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
    if (!isColumnHidden(column)) model_.Rows().SetColumnWidth(column, size);
  });
}

TLibXGrid::~TLibXGrid() {
  table_.OnReset = nullptr;
  table_.OnCurrentRowChanged = nullptr;
}

void TLibXGrid::SetDataSource(platform::TDataSource* source) { model_.Rows().SetDataSource(source); }

void TLibXGrid::SetColumns(std::vector<TGridColumn> columns) { model_.Rows().SetColumns(std::move(columns)); }

void TLibXGrid::SetReadOnly(bool read_only) { table_.SetReadOnly(read_only); }

void TLibXGrid::ApplyColumnWidths() {
  const std::vector<TGridColumn>& columns = model_.Rows().Columns();
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    int width = columns[c].Width;
    if (columns[c].Amount && width > 0) width = std::max(width, AmountColumnWidth(*this));
    setColumnHidden(c, width <= 0);
    if (width > 0) setColumnWidth(c, width);
  }
  FollowCurrentRow(model_.Rows().CurrentRow());
}

void TLibXGrid::FollowCurrentRow(int row) {
  if (row < 0 || row >= table_.rowCount()) return;
  following_ = true;
  const int column = currentIndex().isValid() ? currentIndex().column() : column_;
  setCurrentIndex(table_.index(row, std::min(column, std::max(0, table_.columnCount() - 1))));
  following_ = false;
}

void TLibXGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) column_ = current.column();
  if (following_ || !current.isValid() || current.row() == previous.row()) return;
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

void TLibXGrid::UsingSet(platform::TField* field, const Cp932String& format) { model_.UsingSet(field, format); }

void CloseGridScreenOnce(bool& closed, std::span<TLibXGrid* const> grids, const std::function<void()>& close) {
  if (closed) return;
  closed = true;
  try {
    for (TLibXGrid* grid : grids) grid->SetDataSource(nullptr);
    close();
  } catch (...) {
    platform::HandleApplicationException();
  }
}

}  // namespace app
