#include "engine/storage/table/record_undo.h"

#include <cstring>

#include "engine/storage/files/blob_layout.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/files/index_page.h"
#include "engine/storage/files/record.h"
#include "engine/foundation/first_error.h"

namespace kura {

TRecordUndo::TRecordUndo(TDataTable& table)
    : table_(table), header_(table.DataFile().Header()), exceptions_(std::uncaught_exceptions()) {}

TRecordUndo::~TRecordUndo() {
  if (std::uncaught_exceptions() <= exceptions_) return;
  // Nothing may raise while the exception unwinds; a record that cannot
  // be put back is read again from the file by the next user.
  TDataFile& file = table_.DataFile();
  file.RestoreHeader(header_);
  for (std::uint32_t i = 0; i < appended_count_; ++i) file.ForgetRecord(appended_first_ + i);
  for (const TBefore& before : records_) {
    if (before.Appended) {
      file.ForgetRecord(before.Number);
      continue;
    }
    try {
      TRecord* record = nullptr;
      if (!table_.GetRecord(nullptr, before.Number, record, {.Forward = true})) continue;
      std::memcpy(record->GetBuffer(), before.Image.data(), before.Image.size());
      record->SetModified(true);
      table_.ReleaseRecord(record);
    } catch (...) {
      file.ForgetRecord(before.Number);
    }
  }
}

void TRecordUndo::Keep(const TRecord& record) {
  const bool appended = record.RecordNumber() >= header_.NextRecordNumber;
  // An appended record is dropped again, never put back: it needs no image.
  if (appended) return KeepAppended(record.RecordNumber());
  const std::uint8_t* bytes = record.GetBuffer();
  records_.push_back(TBefore{record.RecordNumber(), false,
                             std::vector<std::uint8_t>(bytes, bytes + record.RecordLength())});
}

void TRecordUndo::KeepAppended(std::uint32_t number) {
  if (appended_count_ == 0) appended_first_ = number;
  if (number == appended_first_ + appended_count_) {
    ++appended_count_;
    return;
  }
  records_.push_back(TBefore{number, true, {}});
}

void RewriteAfterFailedUpdate(TDataTable& table) {
  // Images that cannot be written now stay modified in the caches and go
  // out with the next flush.
  DropFailure([&] {
    table.Flush();
    // What the update appended lies past the ends the headers give again:
    // the files are cut back to them, as the next opener checks.
    TDataFile& data = table.DataFile();
    const TDataFileHeader& header = data.Header();
    const std::int64_t data_end =
        RecordOffset(header.FieldCount, header.RecordLength, header.NextRecordNumber);
    if (data.GetFileSize() > data_end) data.SetFileSize(data_end);
    TIndexFile& index = table.IndexFile();
    const std::int64_t index_end =
        static_cast<std::int64_t>(index.Header().NextPageNumber) * kIndexPageSize;
    if (index.GetFileSize() > index_end) index.SetFileSize(index_end);
    if (table.HasOpenBlobFile()) {
      TBlobFile& blobs = table.BlobFile();
      const auto blob_end = static_cast<std::int64_t>(
          blob_layout::BlockOffset(blobs.GetNextBlockNumber(), blobs.GetBlockSize()));
      if (blobs.GetFileSize() > blob_end) blobs.SetFileSize(blob_end);
    }
  });
}

}  // namespace kura
