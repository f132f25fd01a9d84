// Bookmarks of cursor positions, moving one cursor onto another's record,
// and the table read lock SQL statements hold while they read.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/storage/cache_core.h"
#include "engine/storage/data_cursor.h"
#include "engine/storage/data_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/first_error.h"
#include "engine/storage/index_file.h"
#include "engine/storage/index_page.h"
#include "engine/storage/little_endian.h"
#include "engine/storage/record.h"

namespace kura {

namespace {

constexpr std::uint16_t kRecordBookmarkLength = 4;

}  // namespace

// The length follows the cursor's current order, and a bookmark carries no mark of that order, so
// one taken under one index is only meaningful while the same index is active.
std::uint16_t TDataCursor::BookmarkLength() const {
  if (UsesRecordOrder()) return kRecordBookmarkLength;
  return GetIndexDesc(active_index_).KeySize;
}

// The buffer must hold BookmarkLength() bytes. In index order it is zeroed first, so a cursor at
// either end or without a page yields all zeros, and a shorter remote key is padded with zeros.
void TDataCursor::GetBookmark(std::uint8_t* bookmark) const {
  if (UsesRecordOrder()) {
    PutU32(bookmark, position_.PhysicalRecordNo);
    return;
  }
  const std::uint16_t length = BookmarkLength();
  std::memset(bookmark, 0, length);
  if (IsRemote()) {
    std::memcpy(bookmark, remote_key_.data(), std::min<std::size_t>(length, remote_key_.size()));
    return;
  }
  const std::uint32_t entry = position_.CurrentEntry;
  // Entries count from 1, so entry 0 means no entry and must not reach GetKey.
  if (current_page_ != nullptr && entry >= 1 && entry <= current_page_->EntryCount() &&
      !position_.AtBeginning && !position_.AtEnd) {
    std::memcpy(bookmark, current_page_->GetKey(entry), length);
  }
}

// Record numbers are compared as signed 32-bit values: 0xFFFFFFFF counts as -1 and sorts before 1.
int TDataCursor::CompareBookmarks(const std::uint8_t* first, const std::uint8_t* second) {
  if (UsesRecordOrder()) {
    const auto a = static_cast<std::int32_t>(GetU32(first));
    const auto b = static_cast<std::int32_t>(GetU32(second));
    return a < b ? -1 : (a == b ? 0 : 1);
  }
  return CompareKeys(first, second, BookmarkLength());
}

// With keep_flags the result is true wherever the seek ended. Without it, the bookmark of the new
// position must equal the one asked for. In record order, if slot 7 is deleted and 8 is live,
// seeking 7 stops on 8 and returns false, with the cursor left on 8.
bool TDataCursor::SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) {
  // Bookmarks of a remote cursor are the server's to find.
  if (IsRemote()) return RemoteSetToBookmark(bookmark, keep_flags, lock_held);
  if (!lock_held) SyncBeforeRead();
  bool result = false;
  TFirstError first;
  first.Run([&] {
    if (UsesRecordOrder()) {
      SeekPhysicalRecord(GetU32(bookmark));
    } else {
      SeekIndexKey(bookmark);
    }
    if (keep_flags) {
      result = true;
      return;
    }
    std::vector<std::uint8_t> here(std::max<std::uint16_t>(BookmarkLength(), 4));
    GetBookmark(here.data());
    result = CompareBookmarks(here.data(), bookmark) == 0;
  });
  first.Run([&] { EndRead(); });
  first.Rethrow();
  return result;
}

std::uint16_t TDataCursor::SetToCursor(TDataCursor& other) {
  if (IsRemote()) return RemoteSetToCursor(other);
  SyncBeforeRead();
  std::uint16_t result = KURA_NONE;
  TFirstError first;
  first.Run([&] {
    if (UsesRecordOrder()) {
      const std::uint32_t p = other.position_.PhysicalRecordNo;
      SeekPhysicalRecord(p);
      // The seek passes over deleted slots, so a different number means the other cursor's record
      // is gone.
      if (position_.PhysicalRecordNo != p) result = KURA_RECNOTFOUND;
      return;
    }
    // The key of the other cursor's record in this cursor's index: its own
    // key when both walk the same index.
    if (other.active_index_ != active_index_ || other.UsesRecordOrder()) {
      // Raised inside Run, so EndRead still follows before Rethrow passes the error on.
      RaiseCursorError(KURA_INVALIDKEY);
    }
    std::vector<std::uint8_t> key(BookmarkLength());
    other.GetBookmark(key.data());
    const TCursorPosition kept = position_;
    if (!SeekIndexKey(key.data())) {
      position_ = kept;
      result = KURA_RECNOTFOUND;
    }
  });
  first.Run([&] { EndRead(); });
  first.Rethrow();
  return result;
}

// ---------------------------------------------------------------------------
// Positioning for bookmarks

void TDataCursor::SeekPhysicalRecord(std::uint32_t n) {
  const std::uint32_t count = table_->GetPhysicalRecordCount();
  position_ = {};
  for (std::uint32_t r = std::max<std::uint32_t>(n, 1); r <= count; ++r) {
    TRecord* record = nullptr;
    // A change reported by the read moved the cursor, not the slot: the
    // same slot is read again.
    while (!table_->GetRecord(this, r, record, true, false, false)) {
    }
    // The flag and the image are taken before ReleaseRecord, since the record is not to be used
    // after it.
    const bool deleted = record->IsDeleted();
    if (!deleted) current_record_->Assign(*record);
    table_->ReleaseRecord(record);
    if (!deleted) {
      position_.PhysicalRecordNo = r;
      return;
    }
  }
  position_.AtEnd = true;
}

// Descends from the root to a leaf and returns true only for an exact match; on a miss the cursor
// may still stand on the nearest record. A page read that reports a change starts the descent
// again from the root, because page numbers already read may no longer hold.
bool TDataCursor::SeekIndexKey(const std::uint8_t* key) {
  TIndexFile& file = table_->IndexFile();
  for (;;) {
    TPage* root = nullptr;
    bool changed = false;
    if (!file.GetRootPage(*this, root, changed)) {
      // No root and no change means the index has no keys, which counts as the end.
      if (changed) continue;
      position_ = {};
      position_.AtEnd = true;
      return false;
    }
    TPin<TPage> page(root);
    std::uint32_t running = 0;
    std::uint32_t pos = 0;
    bool found = false;
    bool restart = false;
    for (int level = 1;; ++level) {
      found = page->FindNearestCounting(*this, key, pos, running);
      if (page->IsLeaf()) break;
      // Bounds the descent, which a damaged index with pages pointing in a circle would otherwise
      // never finish.
      if (level >= kMaxIndexLevels) file.RaiseIndexError(KURA_INDEXCORRUPT);
      TPage* child = nullptr;
      if (!file.GetPage(*this, page->GetNumber(pos), false, child)) {
        // A continue here would only repeat the inner loop, so the flag carries the restart
        // outwards.
        restart = true;
        break;
      }
      page.Reset(child);
    }
    if (restart) continue;
    const std::uint16_t length = BookmarkLength();
    // Every key of this leaf lies below: the nearest is the first of the
    // next leaf, or there is none.
    if (!found && CompareKeys(page->GetKey(pos), key, length) < 0) {
      const std::uint32_t next = page->NextPage();
      if (next == 0) {
        position_ = {};
        position_.AtEnd = true;
        return false;
      }
      TPage* following = nullptr;
      if (!file.GetPage(*this, next, false, following)) continue;
      page.Reset(following);
      // found stays false, so the caller learns of the miss although the cursor moves to this
      // entry.
      pos = 1;
    }
    // GetBookmark reads the key from current_page_ at CurrentEntry, so page and entry must change
    // together.
    current_page_->Assign(*page);
    position_ = {};
    position_.CurrentPageNumber = page->PageNumber();
    position_.CurrentEntry = static_cast<std::uint16_t>(pos);
    position_.RecordNumber = running;
    const std::uint32_t number = page->GetNumber(pos);
    TRecord* record = nullptr;
    while (!table_->GetRecord(this, number, record, true, false, false)) {
    }
    current_record_->Assign(*record);
    table_->ReleaseRecord(record);
    position_.PhysicalRecordNo = number;
    return found;
  }
}

// ---------------------------------------------------------------------------
// Table read lock

void TDataCursor::ReadLockTable() {
  // The server holds the locks of a remote table.
  if (IsRemote() || exclusive_ || table_->ReadOnlyAttribute()) return;
  ReadLockAForCursor();
}

// The test must match the one in ReadLockTable, or a lock would stay held or one never taken would
// be released.
void TDataCursor::ReadUnlockTable() {
  if (IsRemote() || exclusive_ || table_->ReadOnlyAttribute()) return;
  table_->ReadUnlockA();
}

}  // namespace kura
