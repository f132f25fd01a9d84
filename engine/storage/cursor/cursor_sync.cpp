#include "engine/storage/cursor/cursor_sync.h"

#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"

namespace kura {

bool TCursorSync::SeesNoOthers() const {
  return (exclusive_ && !clone_of_exclusive_) || table_->ReadOnlyAttribute();
}

void TCursorSync::SaveUpdateCounters() { saved_ = table_->GetUpdateCounters(); }

bool TCursorSync::TableChanged() const {
  if (SeesNoOthers()) return false;
  return table_->GetUpdateCounters() != saved_;
}

void TCursorSync::Reposition() {
  SaveUpdateCounters();
  RefreshRange();
  ReturnToBookmark();
}

bool TCursorSync::BeginRead() {
  if ((exclusive_ && !clone_of_exclusive_) || table_->ReadOnlyAttribute()) return false;
  // The lock leaves the cursor's own place as it was: it is remembered only
  // when the table moved, which inside a lock the table holds already (every
  // page and record read of a query) only this program's own changes do.
  const bool changed = table_->ReadLockB();
  if (!changed && !TableChanged()) return false;
  RememberBookmark();
  Reposition();
  return true;
}

void TCursorSync::EndRead() {
  if ((exclusive_ && !clone_of_exclusive_) || table_->ReadOnlyAttribute()) return;
  table_->ReadUnlockB();
}

void TCursorSync::SyncWithTable() {
  if (!TableChanged()) return;
  RememberBookmark();
  Reposition();
}

void TCursorSync::SyncBeforeRead() {
  BeforeRead();
  if (table_->Settings().StrictChangeDetection) BeginRead();
  else SyncWithTable();
}

void TCursorSync::LockRecordForCursor(std::uint32_t n) {
  if (table_->IsCursorLocked(n)) {
    RaiseEngineError(KURA_RECLOCKFAILED, {.database = table_->DatabaseName(),
                                          .table = table_->Name()});
  }
  RememberBookmark();
  const bool changed = table_->LockRecord(n);
  table_->MarkCursorLocked(n);
  if (changed || TableChanged()) Reposition();
}

void TCursorSync::UnlockRecordForCursor(std::uint32_t n) {
  table_->UnlockRecord(n);
  table_->MarkCursorUnlocked(n);
}

void TCursorSync::WriteLockForCursor() {
  RememberBookmark();
  if (table_->WriteLock() || TableChanged()) Reposition();
}

void TCursorSync::ReadLockAForCursor() {
  // As for BeginRead: the place is remembered only when the table moved.
  if (!table_->ReadLockA() && !TableChanged()) return;
  RememberBookmark();
  Reposition();
}

}  // namespace kura
