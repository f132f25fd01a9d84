#include "app/controls/data_set_rows.h"

#include <exception>
#include <utility>

#include "app/controls/data_set_scan.h"
#include "platform/data/abort.h"
#include "platform/data/data_link.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"

namespace app {

// The dataset's notifications arrive in the middle of whatever operation
// changed it; a record the rows cannot read is reported to the user there
// and does not fail that operation.
class TDataSetRows::Link : public platform::TDataLink {
 public:
  explicit Link(TDataSetRows& rows) : rows_(rows) {}

 protected:
  void ActiveChanged() override { Reported([this] { rows_.Reload(); }); }
  void DataSetChanged() override { Reported([this] { rows_.Reload(); }); }
  void LayoutChanged() override { Reported([this] { rows_.Reload(); }); }
  void DataSetScrolled(int) override { Reported([this] { rows_.FollowScroll(); }); }
  void RecordChanged(platform::TField*) override { Reported([this] { rows_.RefreshActiveRow(); }); }

 private:
  template <typename Call>
  static void Reported(Call call) {
    try {
      call();
    } catch (...) {
      platform::HandleApplicationException();
    }
  }

  TDataSetRows& rows_;
};

namespace {

bool RowsDataSetEditing(const platform::TDataSet& data_set) {
  return data_set.State() == platform::dsEdit || data_set.State() == platform::dsInsert;
}

// Sets a flag for the length of a scope.
class RowsFlagScope {
 public:
  explicit RowsFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~RowsFlagScope() { flag_ = false; }
  RowsFlagScope(const RowsFlagScope&) = delete;
  RowsFlagScope& operator=(const RowsFlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TDataSetRows::TDataSetRows() : link_(std::make_unique<Link>(*this)) {}

TDataSetRows::~TDataSetRows() {
  // The link may still report while it detaches; nobody listens any more.
  OnReset = nullptr;
  OnRowChanged = nullptr;
  OnCurrentRowChanged = nullptr;
  reading_ = true;
  link_.reset();
}

platform::TDataSource* TDataSetRows::DataSource() const { return link_->DataSource(); }

void TDataSetRows::SetDataSource(platform::TDataSource* source) {
  link_->SetDataSource(source);
  Reload();
}

platform::TDataSet* TDataSetRows::ActiveDataSet() const {
  platform::TDataSet* data_set = link_->DataSet();
  return link_->Active() && data_set != nullptr && data_set->Active() ? data_set : nullptr;
}

void TDataSetRows::SetColumns(std::vector<TGridColumn> columns) {
  set_columns_ = std::move(columns);
  Reload();
}

void TDataSetRows::SetColumnWidth(int column, int width) {
  if (column < 0 || column >= static_cast<int>(columns_.size())) return;
  columns_[column].Width = width;
  if (column < static_cast<int>(set_columns_.size())) set_columns_[column].Width = width;
}

platform::TField* TDataSetRows::ColumnField(int column) const {
  platform::TDataSet* data_set = ActiveDataSet();
  if (data_set == nullptr || column < 0 || column >= static_cast<int>(columns_.size())) return nullptr;
  return data_set->FindField(columns_[column].FieldName);
}

Cp932String TDataSetRows::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0) return {};
  const std::vector<Cp932String>& cells = rows_[row].Cells;
  return column < static_cast<int>(cells.size()) ? cells[column] : Cp932String();
}

void TDataSetRows::RebuildDefaultColumns() {
  if (!set_columns_.empty()) {
    columns_ = set_columns_;
    return;
  }
  std::vector<TGridColumn> columns;
  if (platform::TDataSet* data_set = ActiveDataSet()) {
    for (int i = 0; i < data_set->FieldCount(); ++i) {
      const platform::TField* field = data_set->Fields()[i];
      if (!field->Visible()) continue;
      TGridColumn column{field->FieldName(), Cp932String(field->DisplayLabel())};
      // A width the user gave a column stays while its field does.
      for (const TGridColumn& old : columns_) {
        if (old.FieldName == column.FieldName) column.Width = old.Width;
      }
      columns.push_back(std::move(column));
    }
  }
  columns_ = std::move(columns);
}

std::vector<platform::TField*> TDataSetRows::ColumnFields() const {
  std::vector<platform::TField*> fields;
  fields.reserve(columns_.size());
  for (int column = 0; column < static_cast<int>(columns_.size()); ++column) fields.push_back(ColumnField(column));
  return fields;
}

std::vector<Cp932String> TDataSetRows::RecordCells(const std::vector<platform::TField*>& fields) const {
  std::vector<Cp932String> cells;
  cells.reserve(fields.size());
  for (const platform::TField* field : fields) {
    Cp932String text;
    try {
      if (field != nullptr) text = field->DisplayText();
    } catch (const std::exception&) {
      // A value that cannot be shown leaves its cell empty; the grid stays.
    }
    cells.push_back(std::move(text));
  }
  return cells;
}

void TDataSetRows::Reload() {
  if (reading_) return;
  platform::TDataSet* data_set = ActiveDataSet();
  const std::vector<TGridColumn> columns_were = columns_;
  RebuildDefaultColumns();
  if (data_set != nullptr && RowsDataSetEditing(*data_set)) {
    // Moving now would post or cancel the edit: only the edited row follows.
    RefreshActiveRow();
    Reset();
    return;
  }
  std::vector<Row> read;
  if (data_set != nullptr && !data_set->IsEmpty()) {
    RowsFlagScope reading(reading_);
    try {
      TDataSetScan scan(*data_set);
      // The fields stay while the dataset stays open, as it does for the read.
      const std::vector<platform::TField*> fields = ColumnFields();
      for (data_set->First(); !data_set->Eof(); data_set->Next())
        read.push_back({data_set->GetBookmark(), RecordCells(fields)});
    } catch (...) {
      // No part of the list shows as if it were the whole.
      rows_.clear();
      row_of_bookmark_.clear();
      current_row_ = -1;
      reading_ = false;
      Reset();
      throw;
    }
  }
  if (columns_were == columns_ && SameRecords(read)) {
    // The same records, as after a move to a bookmark (which the dataset
    // reports as a change of the whole set): the rows change in place, so
    // the view keeps its current cell and a click in progress.
    for (int row = 0; row < RowCount(); ++row) {
      if (rows_[row].Cells == read[row].Cells) continue;
      rows_[row].Cells = std::move(read[row].Cells);
      if (OnRowChanged) OnRowChanged(row);
    }
    SetCurrentRow(data_set != nullptr && !data_set->IsEmpty() ? RowOf(data_set->GetBookmark()) : -1);
    return;
  }
  rows_ = std::move(read);
  row_of_bookmark_.clear();
  for (int row = 0; row < RowCount(); ++row) row_of_bookmark_.emplace(rows_[row].Bookmark, row);
  current_row_ = data_set != nullptr && !data_set->IsEmpty() ? RowOf(data_set->GetBookmark()) : -1;
  Reset();
}

bool TDataSetRows::SameRecords(const std::vector<Row>& read) const {
  if (read.size() != rows_.size()) return false;
  for (std::size_t row = 0; row < read.size(); ++row)
    if (read[row].Bookmark.empty() || read[row].Bookmark != rows_[row].Bookmark) return false;
  return true;
}

int TDataSetRows::RowOf(const platform::TBookmark& bookmark) const {
  const auto found = row_of_bookmark_.find(bookmark);
  return found == row_of_bookmark_.end() ? -1 : found->second;
}

void TDataSetRows::RefreshActiveRow() {
  platform::TDataSet* data_set = ActiveDataSet();
  if (reading_ || data_set == nullptr) return;
  if (data_set->State() == platform::dsInsert) {
    // The new record shows as a last row until it is posted.
    if (rows_.empty() || !rows_.back().Bookmark.empty()) {
      rows_.push_back({{}, ActiveRecordCells()});
      current_row_ = RowCount() - 1;
      Reset();
    } else {
      rows_.back().Cells = ActiveRecordCells();
      if (OnRowChanged) OnRowChanged(RowCount() - 1);
    }
    return;
  }
  if (data_set->IsEmpty()) return;
  const auto found = row_of_bookmark_.find(data_set->GetBookmark());
  if (found == row_of_bookmark_.end()) {
    if (!RowsDataSetEditing(*data_set)) Reload();
    return;
  }
  rows_[found->second].Cells = ActiveRecordCells();
  if (OnRowChanged) OnRowChanged(found->second);
  SetCurrentRow(found->second);
}

void TDataSetRows::FollowScroll() {
  platform::TDataSet* data_set = ActiveDataSet();
  if (reading_ || data_set == nullptr) return;
  if (RowsDataSetEditing(*data_set)) {
    RefreshActiveRow();
    return;
  }
  const auto found = row_of_bookmark_.find(data_set->GetBookmark());
  if (found == row_of_bookmark_.end()) {
    Reload();
  } else {
    SetCurrentRow(found->second);
  }
}

void TDataSetRows::SetCurrentRow(int row) {
  if (row == current_row_) return;
  current_row_ = row;
  if (OnCurrentRowChanged) OnCurrentRowChanged(row);
}

void TDataSetRows::Reset() {
  if (OnReset) OnReset();
}

void TDataSetRows::GotoRow(int row) {
  platform::TDataSet* data_set = ActiveDataSet();
  if (data_set == nullptr || row < 0 || row >= RowCount() || row == current_row_) return;
  const platform::TBookmark& bookmark = rows_[row].Bookmark;
  if (!bookmark.empty()) data_set->GotoBookmark(bookmark);
}

void TDataSetRows::SetCellText(int row, int column, const Cp932String& text) {
  platform::TDataSet* data_set = ActiveDataSet();
  platform::TField* field = ColumnField(column);
  if (data_set == nullptr || field == nullptr) return;
  GotoRow(row);
  try {
    data_set->Edit();
    field->SetText(text);
    data_set->Post();
  } catch (...) {
    if (RowsDataSetEditing(*data_set)) data_set->Cancel();
    throw;
  }
}

}  // namespace app
