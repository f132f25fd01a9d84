#pragma once
// The Qt table model over a dataset's rows (TDataSetRows): cells, titles
// and alignment for a QTableView, and cell edits that post through the
// dataset. A refused edit shows the dataset's message (a silent abort shows
// nothing) and leaves the stored value on show.

#include <functional>

#include <QAbstractTableModel>

#include "app/controls/data_set_rows.h"

namespace app {

class TDataSetTableModel : public QAbstractTableModel {
 public:
  explicit TDataSetTableModel(TDataSetRows& rows, QObject* parent = nullptr);
  ~TDataSetTableModel() override;

  // No cell can be edited while on.
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool ReadOnly() const { return read_only_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // The dataset moved to another record (or -1).
  std::function<void(int row)> OnCurrentRowChanged;
  // Rows and columns were read again.
  std::function<void()> OnReset;

 private:
  TDataSetRows& rows_;
  bool read_only_ = false;
};

}  // namespace app
