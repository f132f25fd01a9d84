#pragma once
// The rows a data grid shows: the display texts of every record of a
// dataset, read through a data link, with the record the dataset stands on.
// A grid view reads cells from here at any row, which a dataset seen one
// record at a time cannot offer; edits go back through the dataset, so its
// events, checks and silent aborts apply.
//
// The rows are read again when the dataset opens, changes as a whole or
// moves to records it had not shown; a change of one record refreshes that
// row. Read again, the same records in the same order change their rows in
// place (OnRowChanged), without a reset. While the dataset is in edit or insert state it is never moved: the
// row being edited (or a new one at the end) shows the fields as they are.

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/controls/grid_column.h"
#include "platform/data/data_types.h"
#include "platform/os/cp932.h"

namespace platform {
class TDataSet;
class TDataSource;
class TField;
}  // namespace platform

namespace app {

using platform::Cp932String;

class TDataSetRows {
 public:
  TDataSetRows();
  ~TDataSetRows();
  TDataSetRows(const TDataSetRows&) = delete;
  TDataSetRows& operator=(const TDataSetRows&) = delete;

  platform::TDataSource* DataSource() const;
  void SetDataSource(platform::TDataSource* source);
  // The dataset while the source has an open one.
  platform::TDataSet* ActiveDataSet() const;

  // The columns as set; without any, one per visible field of the open
  // dataset, titled with its display label.
  void SetColumns(std::vector<TGridColumn> columns);
  const std::vector<TGridColumn>& Columns() const { return columns_; }
  void SetColumnWidth(int column, int width);
  // The column's field, or null (no such field, or the dataset is closed).
  platform::TField* ColumnField(int column) const;

  int RowCount() const { return static_cast<int>(rows_.size()); }
  Cp932String CellText(int row, int column) const;
  // The row of the dataset's record, or -1.
  int CurrentRow() const { return current_row_; }
  // Moves the dataset to the record of `row` (its scroll events run).
  void GotoRow(int row);
  // Writes `text` into a cell: the dataset goes to the row, edits, takes the
  // text and posts. A failure cancels the edit and propagates (EAbort for a
  // handler's silent refusal).
  void SetCellText(int row, int column, const Cp932String& text);
  // Reads every row again.
  void Reload();

  std::function<void()> OnReset;                  // rows or columns changed
  std::function<void(int row)> OnRowChanged;      // one row's texts changed
  std::function<void(int row)> OnCurrentRowChanged;

 private:
  class Link;
  struct Row {
    platform::TBookmark Bookmark;  // empty for a record being inserted
    std::vector<Cp932String> Cells;
  };

  void RebuildDefaultColumns();
  // Whether `read` holds the records the rows show, in the same order.
  bool SameRecords(const std::vector<Row>& read) const;
  int RowOf(const platform::TBookmark& bookmark) const;  // -1: not shown
  // The columns' fields, looked up once for a whole read of the rows.
  std::vector<platform::TField*> ColumnFields() const;
  std::vector<Cp932String> RecordCells(const std::vector<platform::TField*>& fields) const;
  std::vector<Cp932String> ActiveRecordCells() const { return RecordCells(ColumnFields()); }
  void RefreshActiveRow();
  void FollowScroll();
  void SetCurrentRow(int row);
  void Reset();

  std::unique_ptr<Link> link_;
  std::vector<TGridColumn> set_columns_;
  std::vector<TGridColumn> columns_;
  std::vector<Row> rows_;
  // Rows are only looked up by bookmark, never walked in bookmark order.
  struct TBookmarkHash {
    std::size_t operator()(const platform::TBookmark& bookmark) const {
      return std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(bookmark.data()), bookmark.size()));
    }
  };
  std::unordered_map<platform::TBookmark, int, TBookmarkHash> row_of_bookmark_;
  int current_row_ = -1;
  bool reading_ = false;
};

}  // namespace app
