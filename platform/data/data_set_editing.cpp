// Editing: edit, insert, append, post, cancel and delete with their events.
#include <algorithm>

#include "platform/data/abort.h"
#include "platform/data/data_messages.h"
#include "platform/data/data_set.h"

namespace platform {

// Moves a data set between browsing and changing a record. Edit, Insert and Append first settle an
// earlier edit through CheckBrowseMode, then run the Before event, prepare the record, enter the
// new state and run the After event. Post and Cancel lead back to dsBrowse and rebuild the record
// window with Resync. The Before events run ahead of the Internal calls, so a handler that raises
// stops the operation while the stored rows are untouched.
void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (state_) {
    case dsEdit:
    case dsInsert:
      // modified_ is read only after UpdateRecord, because listeners may store pending input while
      // handling its event.
      UpdateRecord();
      if (modified_) Post();
      else Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
    DatabaseError(std::string(SNotEditing));
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& handler) {
  for (;;) {
    try {
      (this->*operation)();
      return;
    } catch (EDatabaseError& error) {
      if (!handler) throw;
      TDataAction action = daFail;
      // An action left at daFail rethrows the error, daAbort replaces it with the exception from
      // Abort, and any other value runs the operation again.
      handler(*this, error, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  CheckActive();
  if (record_count_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeEdit();
  UpdateCursorPos();
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  DoBeforeInsert();
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    FreeFieldBuffers();
    state_ = dsBrowse;
    UpdateCursorPos();
    Resync(0);
    DataEvent(deUpdateState, 0);
    throw;
  }
  // Values filled in by OnNewRecord do not count as changes, so CheckBrowseMode cancels an
  // otherwise untouched new record instead of posting it.
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Taken before the rotate, since GetBookmark reads the active buffer and that slot is about to
  // hold the new record.
  TBookmark neighbour = GetBookmark();
  // The new record takes the active slot; the window's last record may fall
  // out when it is full.
  std::rotate(buffers_.begin() + active_record_, buffers_.begin() + record_count_,
              buffers_.begin() + record_count_ + 1);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (record_count_ == 0) {
    SetBookmarkFlag(buffer, bfBOF);
  } else if (!neighbour.empty()) {
    SetBookmarkData(buffer, neighbour.data());
  }
  if (record_count_ < buffer_count_) ++record_count_;
  CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  InternalLast();
  // Stops one short of a full window to keep a slot for the new record: with a buffer count of 5,
  // at most 4 are loaded.
  while (record_count_ < buffer_count_ - 1 && GetPriorRecord()) {
  }
  TRecordBuffer buffer = buffers_[record_count_];
  InitRecord(buffer);
  // Replaces the bfInserted flag set by InitRecord, so that UpdateCursorPos goes to the last
  // record.
  SetBookmarkFlag(buffer, bfEOF);
  active_record_ = record_count_;
  ++record_count_;
  bof_ = false;
  eof_ = true;
  CursorPosChanged();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::DoOnNewRecord() {
  if (OnNewRecord) OnNewRecord(*this);
}

void TDataSet::CheckRequiredFields() {
  for (int i = 0; i < fields_.Count(); ++i) {
    TField* field = fields_[i];
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData &&
        field->DataType() != ftAutoInc && field->IsNull()) {
      field->FocusControl();
      DatabaseError(FormatMessage(SFieldRequired, {field->DisplayName()}));
    }
  }
}

void TDataSet::Post() {
  UpdateRecord();
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  // Checked after BeforePost, so that its handler can still fill in required values.
  CheckRequiredFields();
  UpdateCursorPos();
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  FreeFieldBuffers();
  // Reached only when storing succeeded; after a failure the state stays dsEdit or dsInsert and
  // the record can be corrected.
  SetState(dsBrowse);
  Resync(0);
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // Read before SetState overwrites it; dropping an insert changes the active record, so only that
  // case fires AfterScroll.
  bool was_insert = state_ == dsInsert;
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  DoAfterCancel();
  if (was_insert) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (record_count_ == 0) DatabaseError(std::string(SDataSetEmpty));
  CheckCanModify();
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  UpdateCursorPos();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
  DoAfterDelete();
  DoAfterScroll();
}

}  // namespace platform
