/*
 * Relays the events of one dataset to its links and keeps a copy of the dataset's state for them.
 * UpdateState works out that copy and notifies the links only when it changes. DataEvent sends the
 * other events on, but drops them while the copy is inactive. Neither the dataset nor the links
 * are owned.
 */
#include "platform/data/data_source.h"

#include <algorithm>

#include "platform/data/data_link.h"
#include "platform/data/data_messages.h"
#include "platform/data/data_set.h"
#include "platform/data/database_error.h"

namespace platform {

TDataSource::TDataSource(TDataSet* data_set) { SetDataSet(data_set); }

TDataSource::~TDataSource() {
  // The owner's handlers may be gone already; the links still learn that
  // their dataset went away.
  OnStateChange = nullptr;
  OnDataChange = nullptr;
  OnUpdateData = nullptr;
  // Done while the links are still attached, so UpdateState can deactivate them.
  SetDataSet(nullptr);
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* data_set) {
  if (data_set == data_set_) return;
  // Checked before anything changes, so a refused dataset leaves the old connection intact.
  if (data_set && data_set->IsLinkedTo(this)) DatabaseError(std::string(SCircularDataLink));
  if (data_set_) data_set_->RemoveDataSource(this);
  data_set_ = data_set;
  if (data_set_) data_set_->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool enabled) {
  enabled_ = enabled;
  UpdateState();
}

void TDataSource::Edit() {
  if (AutoEdit && data_set_ && state_ == dsBrowse) data_set_->Edit();
}

void TDataSource::AddDataLink(TDataLink* link) {
  links_.push_back(link);
  if (data_set_) data_set_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
  if (data_set_) data_set_->UpdateBufferCount();
}

void TDataSource::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == dsInactive) return;
  // Loops over a copy, because a link may be added or removed while it handles the event.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->DataEvent(event, info);
  switch (event) {
    case deFieldChange: case deRecordChange: case deDataSetChange: case deDataSetScroll:
    case deLayoutChange:
      // The info value is a field pointer only for deFieldChange; the handler gets null for the
      // others.
      if (OnDataChange)
        OnDataChange(*this, event == deFieldChange ? reinterpret_cast<TField*>(info) : nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

void TDataSource::UpdateState() {
  TDataSetState state = enabled_ && data_set_ && data_set_->Active() ? data_set_->State()
                                                                      : dsInactive;
  if (state == state_) return;
  // Browse to edit only updates editing; inactive to browse also activates the links.
  bool active_changed = (state_ == dsInactive) != (state == dsInactive);
  // Stored before the links are told, so they read the new state.
  state_ = state;
  for (TDataLink* link : std::vector<TDataLink*>(links_)) {
    if (active_changed) link->SetActive(state != dsInactive);
    link->UpdateEditing();
  }
  if (OnStateChange) OnStateChange(*this);
}

void TDataSource::DataSetDestroyed() {
  // Cleared directly, since SetDataSet would call back into the dying dataset.
  data_set_ = nullptr;
  UpdateState();
}

}  // namespace platform
