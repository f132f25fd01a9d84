// BLOB fields through the record buffer. Placeholder bodies until the
// cursor BLOB code lands.
#include "engine/storage/data_cursor.h"

namespace kura {

namespace {
// The one code that each BLOB call below with a result code returns, whatever its arguments.
constexpr std::uint16_t kNoBlobOpen = 10030;
}  // namespace

std::uint16_t TDataCursor::OpenBlob(std::uint16_t, std::uint8_t*, std::uint8_t, bool, bool,
                                    std::uint32_t& size, bool) {
  // The size is set even though the call fails, so a caller that reads it finds 0 and not what the
  // variable held before.
  size = 0;
  return kNoBlobOpen;
}
std::uint16_t TDataCursor::FreeBlob(std::uint16_t, std::uint8_t*, bool, bool) { return kNoBlobOpen; }
std::uint16_t TDataCursor::GetBlob(std::uint16_t, const std::uint8_t*, std::uint32_t, void*,
                                   std::uint32_t, std::uint32_t& count, bool) {
  // No byte is written to the caller's buffer, and the count of 0 says so.
  count = 0;
  return kNoBlobOpen;
}
std::uint16_t TDataCursor::PutBlob(std::uint16_t, std::uint8_t*, std::uint32_t, const void*,
                                   std::uint32_t, bool) {
  return kNoBlobOpen;
}
std::uint16_t TDataCursor::TruncateBlob(std::uint16_t, std::uint8_t*, std::uint32_t, bool) {
  return kNoBlobOpen;
}
std::uint16_t TDataCursor::GetBlobSize(std::uint16_t, const std::uint8_t*, std::uint32_t& size,
                                       bool) {
  // As in OpenBlob, the failure comes with a defined size of 0.
  size = 0;
  return kNoBlobOpen;
}
bool TDataCursor::IsValidBlobHandle(std::int32_t) const { return false; }
// Leaves the record buffer exactly as it was, as do the other calls here that take one.
void TDataCursor::AssignBlobIDs(std::uint8_t*, bool) {}
bool TDataCursor::SaveModifiedBlobs() { return false; }
void TDataCursor::UpdateBlobFields(std::uint8_t*, bool) {}
void TDataCursor::FreeAllBlobs(bool, bool) {}
void TDataCursor::FreeRecordBlobs(std::uint8_t*) {}
void TDataCursor::EmptyRecordBlobs(std::uint8_t*) {}

}  // namespace kura
