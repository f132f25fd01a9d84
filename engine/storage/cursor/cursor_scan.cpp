// A scan of a whole table for readers that need no order: the data file is
// read in runs of many records beside the record cache, instead of one
// positioning step, read frame and copy per record as a walk makes them.

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/foundation/programming_error.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/table/data_table.h"

namespace kura {

void TDataCursor::ScanRecords(TFunctionRef<void(const std::uint8_t* record)> visit) {
  KURA_ASSERT(!range_active_ && !filters_.AnyActive());
  access_->ScanRecords(visit);
}

void TDataCursor::ScanTableRecords(TFunctionRef<void(const std::uint8_t* record)> visit) {
  // One read lock for the whole scan, so that no other program writes the
  // table while it is read. A change seen as it is taken has moved the
  // cursor back to its bookmark and let the lock go: taken again until the
  // table holds still (an exclusive cursor takes none).
  while (BeginRead()) {
  }
  TDataFile& file = table_->DataFile();
  const std::size_t table_length = file.GetRecordLength();
  if (record_buffer_size_ == table_length && !has_calculated_fields_) {
    file.ScanRecords([&](const std::uint8_t* record, std::uint32_t) { visit(record); });
    return;
  }
  // The cursor's own layout: the table's record, then its calculated
  // fields (as ReadCurrentRecord makes the current record).
  std::vector<std::uint8_t> image(record_buffer_size_);
  const std::size_t copied = std::min(image.size(), table_length);
  file.ScanRecords([&](const std::uint8_t* record, std::uint32_t) {
    std::memcpy(image.data(), record, copied);
    std::memset(image.data() + copied, 0, image.size() - copied);
    if (has_calculated_fields_) CalculateFields(image.data());
    visit(image.data());
  });
}

}  // namespace kura
