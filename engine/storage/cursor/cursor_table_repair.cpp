// The cursor's RepairTable with its checks, before its side does the work
// (cursor_repair_work.h on the local side), and the cursor's pieces
// of a verification: its record-ID list, its header, BLOB chain and index
// file calls on the open table.

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/blob_file.h"
#include "engine/storage/table/data_table.h"

namespace kura {

// ---------------------------------------------------------------------------
// The call

bool TDataCursor::RepairTable(const TRepairOptions& options) {
  CheckClosed();
  CheckExclusive();
  // Closed and exclusive are demanded in either case, but a run that only verifies skips the write
  // check, so a cursor that CheckWritable would refuse can still verify its table.
  if (!options.VerifyOnly) CheckWritable();
  return access_->RepairTable(options);
}

// A binary search, so repair_record_ids_ must be in ascending order. On a miss, position is where
// the ID would have to be inserted to keep that order: in {2, 5, 9}, 5 gives true and 1, 6 gives
// false and 2, and 10 gives false and 3, which is past the end and must not be read.
bool TDataCursor::FindRecordID(std::uint32_t id, std::uint32_t& position) const {
  const auto it = std::lower_bound(repair_record_ids_.begin(), repair_record_ids_.end(), id);
  position = static_cast<std::uint32_t>(it - repair_record_ids_.begin());
  return it != repair_record_ids_.end() && *it == id;
}

void TDataCursor::VerifyTableHeaders(bool verify_only, bool& data_sound, bool& index_sound,
                                     bool& blob_sound) {
  const THeaderSoundness sound = table_->VerifyHeaders(
      [this](std::string_view line) { DoLog(std::string(line)); }, index_position_, &blobs_,
      verify_only);
  // All three flags are overwritten whatever they held before, so a caller that gathers results
  // over several calls has to combine them itself.
  data_sound = sound.Data;
  index_sound = sound.Index;
  blob_sound = sound.Blob;
}

void TDataCursor::ValidateHeaders() { table_->ValidateHeaders(); }

bool TDataCursor::VerifyBlobChain(bool verify_only, std::uint32_t& first_block, bool adopt,
                                  std::uint32_t record_number, std::uint32_t blob_id) {
  // Without an open BLOB file there is no chain to look at: that counts as sound, and first_block
  // stays as the caller passed it.
  if (!table_->HasOpenBlobFile()) return true;
  // The blocks met on the way are collected only while a repair is running; otherwise the null
  // pointer tells the BLOB file that there is no collection to fill.
  return table_->BlobFile().VerifyBlobChain(&blobs_, {.VerifyOnly = verify_only, .Adopt = adopt},
                                            record_number, blob_id, first_block,
                                            repairing_ ? &repair_blob_blocks_ : nullptr);
}

void TDataCursor::EmptyIndexFile() { table_->EmptyIndexes(); }

bool TDataCursor::FreeBlobChain(std::uint32_t& first_block, bool adopt,
                                std::uint32_t record_number, std::uint32_t blob_id) {
  // True here means only that nothing failed: without a BLOB file nothing is freed and first_block
  // is not reset.
  if (!table_->HasOpenBlobFile()) return true;
  return table_->BlobFile().FreeBlobChain(&blobs_, first_block, adopt, record_number, blob_id);
}

bool TDataCursor::FreeBlocksFrom(TBlock* block, bool adopt, std::uint32_t record_number,
                                 std::uint32_t blob_id, std::uint32_t count) {
  if (!table_->HasOpenBlobFile()) return true;
  return table_->BlobFile().FreeBlocksFrom(&blobs_, block, adopt, record_number, blob_id, count);
}

}  // namespace kura
