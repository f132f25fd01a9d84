#pragma once
// TLibXGrid, the data grid of the list screens: a QTableView over a
// dataset's records through TDataSetTableModel, following the dataset's
// record and moving it when the user picks a row, with the CSV and Excel
// exports and their settings (Model()).

#include <functional>
#include <span>
#include <vector>

#include <QTableView>

#include "app/controls/data_set_table_view.h"
#include "app/controls/lib_x_grid_model.h"

namespace app {

class TLibXGrid : public QTableView {
 public:
  explicit TLibXGrid(QWidget* parent = nullptr);
  ~TLibXGrid() override;

  // The rows, columns and export settings.
  TLibXGridModel& Model() { return model_; }

  platform::TDataSource* DataSource() const { return model_.Rows().DataSource(); }
  void SetDataSource(platform::TDataSource* source);
  // Columns by field name, title and width (0 hides); none: every visible
  // field.
  void SetColumns(std::vector<TGridColumn> columns);
  void SetReadOnly(bool read_only);

  int CopyCsvFile();
  bool CopyExcel();
  void UsingSet(platform::TField* field, const Cp932String& format);

 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyColumnWidths();
  // Whether a column shows amounts: marked so, or its field holds yen or
  // shows thousands separators.
  bool ShowsAmounts(int column) const;
  // The columns' widths as given, laid out for the grid's width
  // (LaidOutColumnWidths).
  void LayOutColumns();
  // The widths on show (0 for a hidden column) go to the exports.
  void SyncColumnWidths();
  void FollowCurrentRow(int row);

  TLibXGridModel model_;
  TDataSetTableModel table_;
  bool following_ = false;  // the view follows the dataset, not the user
  bool laying_out_ = false;  // the grid sets its own widths
  int column_ = 0;          // the cursor's column, kept while the rows are read again
};

// Closes a screen of grids once (`closed` remembers it): the grids let go of
// their datasets before `close` (the model's FormClose) closes them; a
// failure is shown to the user, never thrown out of the closing window.
void CloseGridScreenOnce(bool& closed, std::span<TLibXGrid* const> grids, const std::function<void()>& close);

}  // namespace app
