// Bookmarks of cursor positions, moving one cursor onto another's record,
// and the table read lock SQL statements hold while they read.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/storage/files/cache_core.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/index_page.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/files/record.h"

namespace kura {

namespace {

constexpr std::uint16_t kRecordBookmarkLength = 4;

}  // namespace

std::uint16_t TDataCursor::BookmarkLength() const {
  if (UsesRecordOrder()) return kRecordBookmarkLength;
  return GetIndexDesc(index_position_.ActiveIndexNumber).KeySize;
}

void TDataCursor::GetBookmark(std::uint8_t* bookmark) const {
  if (UsesRecordOrder()) {
    PutU32(bookmark, position_.PhysicalRecordNo);
    return;
  }
  const std::uint16_t length = BookmarkLength();
  std::memset(bookmark, 0, length);
  access_->GetBookmarkKey(bookmark, length);
}

void TDataCursor::LocalGetBookmarkKey(std::uint8_t* bookmark, std::uint16_t length) const {
  const std::uint32_t entry = position_.CurrentEntry;
  if (current_page_ != nullptr && entry >= 1 && entry <= current_page_->EntryCount() &&
      !position_.AtBeginning && !position_.AtEnd) {
    std::memcpy(bookmark, current_page_->GetKey(entry), length);
  }
}

int TDataCursor::CompareBookmarks(const std::uint8_t* first, const std::uint8_t* second) {
  if (UsesRecordOrder()) {
    const auto a = static_cast<std::int32_t>(GetU32(first));
    const auto b = static_cast<std::int32_t>(GetU32(second));
    return a < b ? -1 : (a == b ? 0 : 1);
  }
  return CompareKeys(first, second, BookmarkLength());
}

bool TDataCursor::SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) {
  return access_->SetToBookmark(bookmark, keep_flags, lock_held);
}

bool TDataCursor::LocalSetToBookmark(const std::uint8_t* bookmark, bool keep_flags,
                                     bool lock_held) {
  if (!lock_held) SyncBeforeRead();
  bool result = false;
  TFirstError first;
  first.Run([&] {
    // The bookmark is searched like any position: only among the records the
    // cursor shows (its range and filters), the nearest one when it is gone.
    if (UsesRecordOrder()) {
      SetPhysicalPosition(static_cast<std::int32_t>(GetU32(bookmark)));
    } else {
      SeekKey(bookmark, true, keep_flags);
    }
    ReadCurrentRecord(kReadForward);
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
  return access_->SetToCursor(other);
}

std::uint16_t TDataCursor::LocalSetToCursor(TDataCursor& other) {
  SyncBeforeRead();
  std::uint16_t result = KURA_NONE;
  TFirstError first;
  first.Run([&] {
    if (UsesRecordOrder()) {
      const std::uint32_t p = other.GetPhysicalRecordNumber();
      SetPhysicalPosition(static_cast<std::int32_t>(p));
      if (position_.PhysicalRecordNo != p) result = KURA_RECNOTFOUND;
    } else {
      // The other cursor's record, found by its key in this cursor's index
      // (whatever index the other cursor walks).
      std::array<std::uint8_t, kCursorKeyBufferSize> key{};
      BuildKeyFromRecord(other.CurrentRecord(), key.data());
      // A search outside the range moves to its end even when it finds
      // nothing: the cursor goes back to where it stood.
      RememberBookmark();
      if (!SeekKey(key.data(), false, false)) {
        result = KURA_RECNOTFOUND;
        MoveToSavedBookmark();
      }
    }
    ReadCurrentRecord(kReadForward);
  });
  first.Run([&] { EndRead(); });
  first.Rethrow();
  return result;
}

// ---------------------------------------------------------------------------
// Table read lock

void TDataCursor::ReadLockTable() {
  // The server holds the locks of a remote table.
  access_->ReadLockTable();
}

void TDataCursor::LocalReadLockTable() {
  if (open_mode_.Exclusive || table_->ReadOnlyAttribute()) return;
  ReadLockAForCursor();
}

void TDataCursor::ReadUnlockTable() {
  access_->ReadUnlockTable();
}

void TDataCursor::LocalReadUnlockTable() {
  if (open_mode_.Exclusive || table_->ReadOnlyAttribute()) return;
  table_->ReadUnlockA();
}

}  // namespace kura
