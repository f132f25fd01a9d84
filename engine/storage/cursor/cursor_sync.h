#pragma once
// The cursor's side of change detection: a cursor remembers the update
// counters of its table as it last saw them, and before it reads it makes
// sure that what it is about to read is still the table it positioned on.
// When another program (or another cursor of the same table) changed the
// table, the cursor recomputes its range and moves back to its bookmark.
//
// The data cursor derives from this and supplies the position hooks; its
// record, index and BLOB reads call BeginRead before they go to disk.

#include <cstdint>

#include "engine/storage/table/data_table.h"

namespace kura {

class TCursorSync {
 public:
  virtual ~TCursorSync() = default;

  void SetSyncTable(TDataTable* table) { table_ = table; }
  TDataTable* SyncTable() const { return table_; }
  // An exclusive cursor that is not a clone of an exclusive cursor sees no
  // other program and no other cursor.
  void SetSyncExclusive(const TOpenMode& mode) {
    exclusive_ = mode.Exclusive;
    clone_of_exclusive_ = mode.CloneOfExclusive;
  }

  // Copies the table's in-memory header counters.
  void SaveUpdateCounters();
  // The table's in-memory counters moved since they were saved.
  bool TableChanged() const;
  // Takes read lock B; when that or the in-memory counters report a change,
  // saves the counters, recomputes the range and moves back to the bookmark
  // (which ends the read) and returns true.
  bool BeginRead();
  // Releases read lock B.
  void EndRead();
  // The in-memory comparison alone, followed by the same repositioning.
  void SyncWithTable();
  // At the start of every reading cursor operation: BeginRead with strict
  // change detection, else SyncWithTable (the files are then checked when a
  // read has to go to disk).
  void SyncBeforeRead();

  // The locks as a cursor takes them: after the lock, a change moves the
  // cursor back to its bookmark. A record that a cursor of this program has
  // locked already is refused with 10258.
  void LockRecordForCursor(std::uint32_t n);
  void UnlockRecordForCursor(std::uint32_t n);
  void WriteLockForCursor();
  void ReadLockAForCursor();

  // Moves back to the bookmark after a change.
  void Reposition();

 protected:
  // Asked first by every read: work of the cursor's own that a read must
  // not see half done ends here.
  virtual void BeforeRead() {}
  // The cursor's hooks: remember the current bookmark, recompute the range
  // (RefreshRange) and move back to the remembered bookmark; moving back
  // ends with EndRead.
  virtual void RememberBookmark() = 0;
  virtual void RefreshRange() = 0;
  virtual void ReturnToBookmark() = 0;

 private:
  // Exclusive (and no clone), or the table carries the read-only attribute.
  bool SeesNoOthers() const;

  TDataTable* table_ = nullptr;
  bool exclusive_ = false;
  bool clone_of_exclusive_ = false;
  TUpdateCounters saved_;
};

}  // namespace kura
