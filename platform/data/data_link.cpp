/*
 * Ties a control or a detail dataset to a data source and keeps the link's window of buffers
 * around the active record. Events come in through DataEvent, which moves the window where needed
 * and then calls the matching virtual hook. The active and editing states are cached, so SetActive
 * and UpdateEditing call their hooks just when a state flips. TMasterDataLink turns these hooks
 * into callbacks for a detail dataset.
 */
#include "platform/data/data_link.h"

#include <algorithm>

#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field_names.h"

namespace platform {

TDataLink::~TDataLink() {
  if (data_source_) data_source_->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == data_source_) return;
  if (data_source_) {
    // Done while the old source is still attached, so that ActiveChanged can still reach its
    // dataset.
    SetActive(false);
    data_source_->RemoveDataLink(this);
  }
  data_source_ = source;
  if (data_source_) {
    data_source_->AddDataLink(this);
    SetActive(data_source_->State() != dsInactive);
  }
  UpdateEditing();
}

TDataSet* TDataLink::DataSet() const { return data_source_ ? data_source_->DataSet() : nullptr; }

int TDataLink::ActiveRecord() const {
  TDataSet* data_set = DataSet();
  // Turns a buffer index into a window row: active buffer 7 with first_record_ 5 gives row 2.
  return active_ && data_set ? data_set->active_record_ - first_record_ : 0;
}

void TDataLink::SetBufferCount(int count) {
  buffer_count_ = std::max(1, count);
  if (TDataSet* data_set = DataSet()) data_set->UpdateBufferCount();
  if (active_) UpdateRange();
}

int TDataLink::RecordCount() const {
  TDataSet* data_set = DataSet();
  if (!active_ || !data_set) return 0;
  // With 10 buffered records, a first row of 8 and a window of 5, 2 records remain.
  return std::clamp(data_set->record_count_ - first_record_, 0, buffer_count_);
}

bool TDataLink::Edit() {
  if (data_source_ && !editing_) data_source_->Edit();
  // Set by UpdateEditing, not here, so the result stays false when the source's Edit leads to no
  // edit state.
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While this is set, DataEvent drops field and record changes, so the control's own write does
  // not come back to it. It must be reset on an exception too, or the link would stay deaf to
  // them.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  first_record_ = 0;
  if (active_) UpdateRange();
  ActiveChanged();
}

void TDataLink::UpdateRange() {
  TDataSet* data_set = DataSet();
  if (!data_set) return;
  int active = data_set->active_record_;
  // Moves the window no further than needed to hold the active record. With 5 rows and active
  // record 7, the first row must lie in 3 to 7: 1 becomes 3, and 4 stays.
  int lowest = std::max(0, active - buffer_count_ + 1);
  first_record_ = std::clamp(first_record_, lowest, std::max(lowest, active));
}

void TDataLink::UpdateEditing() {
  bool editing = data_source_ && (data_source_->State() == dsEdit ||
                                  data_source_->State() == dsInsert);
  if (editing != editing_) {
    editing_ = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent event, std::intptr_t info) {
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // A scroll shifts every buffer by `info`; the link keeps its first
      // record unless the active one would leave its window.
      int kept = first_record_ + (event == deDataSetScroll ? static_cast<int>(info) : 0);
      first_record_ = kept;
      UpdateRange();
      // How far UpdateRange had to correct the window. With 5 rows, a first row of 2, a scroll of
      // -1 and active record 6, kept is 1, the first row returns to 2 and the distance is 1.
      int distance = first_record_ - kept;
      if (event == deDataSetChange) DataSetChanged();
      else if (event == deDataSetScroll) DataSetScrolled(distance);
      else LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(info));
      break;
    default:
      break;
  }
}

void TMasterDataLink::SetFieldNames(const std::string& names) {
  field_names_ = names;
  // Looks up the fields again at once; with the master closed this calls OnMasterDisable instead.
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  // Emptied first, so no field pointers remain once the master has closed.
  fields_.clear();
  if (Active() && DataSet()) {
    fields_ = DataSet()->GetFieldList(field_names_);
    if (OnMasterChange) OnMasterChange();
  } else if (OnMasterDisable) {
    OnMasterDisable();
  }
}

void TMasterDataLink::CheckBrowseMode() {
  if (detail_ && detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
  if (!OnMasterChange || !Active()) return;
  // A change in a field that is not one of the master fields leaves the detail alone.
  if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  OnMasterChange();
}

}  // namespace platform
