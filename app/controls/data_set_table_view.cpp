/*
 * Presents TDataSetRows to Qt views as a flat table. Display texts come from the rows' cached
 * cells, while an edit goes through setData to SetCellText, which posts it to the dataset. Changes
 * come back through the rows' callbacks, which the constructor turns into model signals. The model
 * occupies those callbacks for its lifetime, so other listeners use its own OnReset and
 * OnCurrentRowChanged.
 */
#include "app/controls/data_set_table_view.h"

#include "platform/data/abort.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/ui/qt_text.h"

namespace app {
namespace {

// Numeric field types go to the right; a column without a field, as when the dataset is closed,
// stays on the left.
bool TableRightAligned(const platform::TField* field) {
  if (field == nullptr) return false;
  switch (field->DataType()) {
    case platform::ftSmallint:
    case platform::ftInteger:
    case platform::ftWord:
    case platform::ftFloat:
    case platform::ftCurrency:
    case platform::ftBCD:
    case platform::ftAutoInc:
    case platform::ftLargeint:
      return true;
    default:
      return false;
  }
}

}  // namespace

TDataSetTableModel::TDataSetTableModel(TDataSetRows& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {
  rows_.OnReset = [this] {
    beginResetModel();
    endResetModel();
    // Called after the model's reset has ended, so the listener finds the attached views already
    // reset.
    if (OnReset) OnReset();
  };
  rows_.OnRowChanged = [this](int row) {
    // With no columns the last index would be -1; the maximum keeps it at 0.
    emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
  };
  rows_.OnCurrentRowChanged = [this](int row) {
    if (OnCurrentRowChanged) OnCurrentRowChanged(row);
  };
}

// The rows are only referenced and may live longer than the model. Their callbacks capture this,
// so they must be cleared here.
TDataSetTableModel::~TDataSetTableModel() {
  rows_.OnReset = nullptr;
  rows_.OnRowChanged = nullptr;
  rows_.OnCurrentRowChanged = nullptr;
}

// A valid parent is a cell, and cells have no children.
int TDataSetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.RowCount(); }

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.Columns().size());
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return platform::ToQString(rows_.CellText(index.row(), index.column()));
    case Qt::EditRole: {
      // The record being edited gives the field's edit form (no
      // separators); another row its shown text.
      const platform::TField* field = rows_.ColumnField(index.column());
      // Fields hold the values of the record the dataset stands on, so for another row Text()
      // would give the wrong record's value. If it throws, the shown text is used instead.
      if (field != nullptr && index.row() == rows_.CurrentRow()) {
        try {
          return platform::ToQString(field->Text());
        } catch (const std::exception&) {
        }
      }
      return platform::ToQString(rows_.CellText(index.row(), index.column()));
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(TableRightAligned(rows_.ColumnField(index.column()))
                                     ? Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter)
                                     : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  if (section < 0 || section >= static_cast<int>(rows_.Columns().size())) return {};
  return platform::ToQString(rows_.Columns()[section].Title);
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const platform::TField* field = rows_.ColumnField(index.column());
  platform::TDataSet* data_set = rows_.ActiveDataSet();
  // Editing needs a stored field (fkData) that is not read-only, in an open dataset that accepts
  // changes.
  if (!read_only_ && field != nullptr && !field->ReadOnly() && field->FieldKind() == platform::fkData &&
      data_set != nullptr && data_set->CanModify()) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

bool TDataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // The flags are checked again because code can call setData directly, without an editor having
  // been opened.
  if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  try {
    rows_.SetCellText(index.row(), index.column(), platform::FromQString(value.toString()));
    // No dataChanged is emitted here: the edit and post make the dataset notify the rows, whose
    // callbacks update the views.
    return true;
  } catch (...) {
    // The edit was cancelled; the dataset's message (none for a silent
    // abort) goes to the application's handler.
    platform::HandleApplicationException();
    return false;
  }
}

}  // namespace app
