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

// Record order needs just the record number, stored as 32 bits.
constexpr std::uint16_t kRecordBookmarkLength = 4;

}  // namespace

// The length follows the active index, so a bookmark can be read only under the order in which it
// was taken. Buffers must be sized again after a switch of index.
std::uint16_t TDataCursor::BookmarkLength() const {
  if (UsesRecordOrder()) return kRecordBookmarkLength;
  return GetIndexDesc(index_position_.ActiveIndexNumber).KeySize;
}

// The caller's buffer must hold BookmarkLength() bytes; it is not checked here.
void TDataCursor::GetBookmark(std::uint8_t* bookmark) const {
  if (UsesRecordOrder()) {
    PutU32(bookmark, position_.PhysicalRecordNo);
    return;
  }
  const std::uint16_t length = BookmarkLength();
  // Cleared over the full length, so bytes the key leaves unfilled are zero and do not disturb a
  // later comparison.
  std::memset(bookmark, 0, length);
  access_->GetBookmarkKey(bookmark, length);
}

int TDataCursor::CompareBookmarks(const std::uint8_t* first, const std::uint8_t* second) {
  if (UsesRecordOrder()) {
    // Compared as signed numbers, so the order is numeric up to 2147483647.
    const auto a = static_cast<std::int32_t>(GetU32(first));
    const auto b = static_cast<std::int32_t>(GetU32(second));
    return a < b ? -1 : (a == b ? 0 : 1);
  }
  // Both bookmarks must be keys of the active index, since its key size decides how many bytes are
  // compared.
  return CompareKeys(first, second, BookmarkLength());
}

bool TDataCursor::SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) {
  return access_->SetToBookmark(bookmark, keep_flags, lock_held);
}

std::uint16_t TDataCursor::SetToCursor(TDataCursor& other) {
  return access_->SetToCursor(other);
}

// ---------------------------------------------------------------------------
// Table read lock

void TDataCursor::ReadLockTable() {
  // The server holds the locks of a remote table.
  access_->ReadLockTable();
}

void TDataCursor::ReadUnlockTable() {
  access_->ReadUnlockTable();
}

}  // namespace kura
