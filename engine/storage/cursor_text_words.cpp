// A record's words in the text index. Placeholder bodies until the text
// index upkeep lands.
#include "engine/storage/data_cursor.h"

namespace kura {

void TDataCursor::AddRecordTextWords(const std::uint8_t*) {}
bool TDataCursor::UpdateRecordTextWords(const std::uint8_t*, const std::uint8_t*) { return false; }
void TDataCursor::RemoveRecordTextWords(const std::uint8_t*) {}
void TDataCursor::IndexRecordTextWords(std::uint8_t*) {}
bool TDataCursor::CheckRecordTextWords(std::uint8_t*) { return true; }

}  // namespace kura
