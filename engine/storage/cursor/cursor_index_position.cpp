/*
 * Answers the questions of index pages during a descent by handing nearly all of them to the
 * owning cursor, which must therefore outlive this object. Only the active index number is held
 * here, so changing it redirects later descents without asking the cursor.
 */
#include "engine/storage/cursor/cursor_index_position.h"

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

std::uint8_t TCursorIndexPosition::GetActiveIndexNumber() const { return ActiveIndexNumber; }

int TCursorIndexPosition::CompareKeys(const std::uint8_t* a, const std::uint8_t* b,
                                      std::uint16_t length) {
  return cursor_.CompareKeys(a, b, length);
}

TIndexCursor::TKeyOrder TCursorIndexPosition::KeyOrder() const { return cursor_.KeyOrder(); }

bool TCursorIndexPosition::BeginRead() { return cursor_.BeginRead(); }

void TCursorIndexPosition::DoLog(const std::string& message) { cursor_.DoLog(message); }

std::uint32_t TCursorIndexPosition::GetPhysicalRecordCount() {
  return cursor_.GetPhysicalRecordCount();
}

TIndexFile* TCursorIndexPosition::GetIndexFile() { return cursor_.GetIndexFile(); }

}  // namespace kura
