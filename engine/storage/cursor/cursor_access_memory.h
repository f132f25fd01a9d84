#pragma once
// A query result kept in memory behind its cursor. A SELECT's result table
// is emptied and refilled at every execution, and most results are a few
// rows that are read once from the first to the last: writing them through
// the table's posting (record allocation, record-ID key, undo image, flush)
// costs more than producing them. While the result's records take no more
// than a budget and the cursor is asked only to read them in record order,
// they stay here and the table's files are not touched. Anything else
// (filters, ranges, indexes, edits, clones, BLOBs, a record lock) first
// writes them to the table, as appending them would have, and from then on
// the cursor works on the table as any other.
//
// What the reads give is what the table would have given: each record with
// the record ID the append would have given it and its record number as
// link, record numbers and bookmarks as record order counts them, the same
// before-first and after-last states and codes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/storage/cursor/cursor_access.h"

namespace kura {

class TMemoryResultAccess final : public TCursorAccess {
 public:
  TMemoryResultAccess(TDataCursor& cursor, std::unique_ptr<TCursorAccess> table_side);

  // Starts a new, empty result whose records are kept while they take at
  // most `budget` bytes; the cursor stands as an emptied table leaves it.
  void Hold(std::size_t budget);
  // Whether the records are kept here (none of them written to the table).
  bool Holding() const { return holding_; }
  // The kept records appended to the table, in their order, and the cursor
  // left where it stood; nothing when none are kept.
  void WriteToTable();

  bool Remote() const override { return table_->Remote(); }
  std::int64_t ServerEngineVersion() const override { return table_->ServerEngineVersion(); }
  TBlobValueStore& BlobValues() override { return table_->BlobValues(); }

  void Attach(bool no_request) override { table_->Attach(no_request); }
  void Detach() override { table_->Detach(); }
  void Open(bool no_request) override { table_->Open(no_request); }
  void Close(TFirstError& first) override;
  std::unique_ptr<TDataCursor> Clone() override;
  void Refresh() override;
  void SuppressAutoInc(bool flag) override;

  std::uint32_t GetRecordNumber() const override;
  std::uint32_t GetPhysicalRecordNumber() const override;
  std::uint32_t GetRecordCount() const override;
  void SetToBegin() override;
  void SetToEnd() override;
  bool SetToRecNo(std::uint32_t n) override;
  std::uint16_t GetNextRecord(std::uint8_t* buffer) override;
  std::uint16_t GetPriorRecord(std::uint8_t* buffer) override;
  std::uint16_t GetCurRecord(std::uint8_t* buffer, bool lock) override;
  std::uint16_t CloneCurRecord(std::uint8_t* buffer) override;
  std::uint16_t ReadRecordBlock(std::uint32_t& count, std::uint8_t* block) override;
  void ScanRecords(TFunctionRef<void(const std::uint8_t* record)> visit) override;

  bool FindKey(bool key_buffer, const std::uint8_t* source, std::int32_t field_count, bool nearest,
               std::uint8_t partial_length, std::uint8_t* record) override;
  void SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                const std::uint8_t* end, std::int32_t end_count) override;
  void ResetRange() override;
  // Asked only in index order, which a held result never is.
  const std::uint8_t* GetCurrentKey() const override { return table_->GetCurrentKey(); }
  void GetBookmarkKey(std::uint8_t* bookmark, std::uint16_t length) const override {
    table_->GetBookmarkKey(bookmark, length);
  }
  bool SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) override;
  std::uint16_t SetToCursor(TDataCursor& other) override;
  // An exclusive table takes no read lock.
  void ReadLockTable() override { table_->ReadLockTable(); }
  void ReadUnlockTable() override { table_->ReadUnlockTable(); }

  void AppendRecord(std::uint8_t* buffer, bool reposition) override;
  void ModifyRecord(std::uint8_t* buffer, TModifyOptions options) override;
  void DeleteRecord(std::uint8_t* buffer, bool reposition) override;
  void LockRecord(std::uint32_t n) override;
  void UnlockingRecord(std::uint32_t n, bool no_request) override;
  // Kept records are no change of the table's: nothing of theirs waits.
  void FlushChanges(const TChangeFlush& flush) override { table_->FlushChanges(flush); }
  void CancelRecord() override;
  bool RestructuresByFieldId() const override { return table_->RestructuresByFieldId(); }
  bool WorksOutVisibleRecords() const override { return table_->WorksOutVisibleRecords(); }

  bool ServerDoesBlobs() const override { return table_->ServerDoesBlobs(); }
  std::uint16_t OpenBlob(std::uint16_t field, std::uint8_t* record, std::uint8_t open_mode,
                         TBlobOpenOptions options, std::uint32_t& size, bool no_request) override;
  bool KeepsTextIndex() const override { return table_->KeepsTextIndex(); }
  void BlobFreed(TBlobBuffer& blob, bool server_flag) override { table_->BlobFreed(blob, server_flag); }
  void FreeingAllBlobs(bool all, bool no_request) override { table_->FreeingAllBlobs(all, no_request); }
  void SavingBlobs(std::uint32_t count) override;

  void FilterAdded(TFilter& filter, TExpToken* tree, std::uint8_t owns, bool estimate_counts,
                   bool cost_checks) override;
  void ChangeFilters(const std::function<void()>& step) override;
  void FilterActivated(TFilter* handle) override;
  void FilterDeactivated(TFilter* handle) override;
  void FilterDropping(TFilter* handle) override;
  void FilterExpressionReplaced(TFilter& handle, TExpToken* tree) override;
  void AfterFailedActivation() override;
  void DropUnusedBitmaps() override;
  void ComputeFilterRecords(TFilter& filter) override;
  void RebuildFilters() override;
  void ComputeVisibleRecords() override;
  void FilterRecordChanged(std::uint32_t r, const std::uint8_t* record) override;
  void FilterRecordDeleted(std::uint32_t r) override;

  void AddPrimaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) override;
  void AddSecondaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) override;
  void DeleteIndex(std::uint8_t slot, std::string_view name, bool remove) override;
  void SetIndexName(std::string_view name) override;

  void FinishCreate(const TDataCursor::TTableDefinition& definition) override {
    table_->FinishCreate(definition);
  }
  void DeleteTable() override { table_->DeleteTable(); }
  void RenameTable(std::string_view new_name) override { table_->RenameTable(new_name); }
  void BackupTableFiles() override { table_->BackupTableFiles(); }
  void BackupIndexFile() override;
  void RestoreIndexFile(TIndexRestoreOptions options) override;
  void EmptyTable() override;
  void ReadClosedHeader(TDataHeaderImage& header) override { table_->ReadClosedHeader(header); }
  void OptimizeTable(std::string_view index_name, TOptimizeOptions options) override;
  void RestructureTable(TDataCursor::TRestructureDefinition& definition) override;
  bool RepairTable(const TRepairOptions& options) override;
  bool LoadTextIndexParams() override { return table_->LoadTextIndexParams(); }
  void SaveTextIndexParams() override { table_->SaveTextIndexParams(); }

 private:
  // The cursor's steps as record order takes them over a table whose every
  // record is shown (cursor_navigation.cpp), on the kept records.
  void SeekFirst();
  void SeekLast();
  void MoveBy(std::int32_t n);
  void SeekRecordNumber(std::uint32_t n);
  bool ReadCurrentRecord();
  std::uint16_t ReadNeighbour(bool forward, std::uint8_t* buffer);
  std::uint16_t EndOfData(std::uint8_t* buffer) const;
  const std::uint8_t* Row(std::uint32_t n) const { return rows_.data() + std::size_t{n - 1} * row_size_; }

  TDataCursor& c_;
  std::unique_ptr<TCursorAccess> table_;
  bool holding_ = false;
  std::size_t budget_ = 0;
  std::size_t row_size_ = 0;
  std::uint32_t count_ = 0;
  // The record ID the table's counter stood at when the result began.
  std::uint32_t last_record_id_ = 0;
  std::vector<std::uint8_t> rows_;
};

}  // namespace kura
