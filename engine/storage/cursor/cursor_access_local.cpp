// The local side of a cursor: the cursor works on the table's files itself.
// What a remote cursor asks the server for has nothing to do here.

#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/maintenance/table_create.h"
#include "engine/storage/maintenance/table_optimize.h"
#include "engine/storage/table/data_table.h"

namespace kura {

class TLocalCursorAccess final : public TCursorAccess {
 public:
  explicit TLocalCursorAccess(TDataCursor& cursor) : c_(cursor) {}

  bool Remote() const override { return false; }
  TBlobValueStore& BlobValues() override { return BlobChainStore(); }
  std::int64_t ServerEngineVersion() const override { return 0; }

  void Attach(bool) override {}
  void Detach() override {}
  void Open(bool) override { c_.LocalOpen(); }
  void Close(TFirstError& first) override { c_.LocalClose(first); }
  std::unique_ptr<TDataCursor> Clone() override { return c_.LocalClone(); }
  void Refresh() override { c_.LocalRefresh(); }
  void SuppressAutoInc(bool) override {}

  std::uint32_t GetRecordNumber() const override { return c_.LocalGetRecordNumber(); }
  std::uint32_t GetPhysicalRecordNumber() const override {
    return c_.LocalGetPhysicalRecordNumber();
  }
  std::uint32_t GetRecordCount() const override { return c_.LocalGetRecordCount(); }
  void SetToBegin() override { c_.LocalSetToBegin(); }
  void SetToEnd() override { c_.LocalSetToEnd(); }
  bool SetToRecNo(std::uint32_t n) override { return c_.LocalSetToRecNo(n); }
  std::uint16_t GetNextRecord(std::uint8_t* buffer) override {
    return c_.LocalReadNeighbour(true, buffer);
  }
  std::uint16_t GetPriorRecord(std::uint8_t* buffer) override {
    return c_.LocalReadNeighbour(false, buffer);
  }
  std::uint16_t GetCurRecord(std::uint8_t* buffer, bool lock) override {
    return c_.LocalGetCurRecord(buffer, lock);
  }
  std::uint16_t CloneCurRecord(std::uint8_t* buffer) override {
    return c_.LocalCloneCurRecord(buffer);
  }
  std::uint16_t ReadRecordBlock(std::uint32_t& count, std::uint8_t* block) override {
    return c_.LocalReadRecordBlock(count, block);
  }

  bool FindKey(bool key_buffer, const std::uint8_t* source, std::int32_t field_count,
               bool nearest, std::uint8_t partial_length, std::uint8_t* record) override {
    return c_.LocalFindKey(key_buffer, source, field_count, nearest, partial_length, record);
  }
  void SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                const std::uint8_t* end, std::int32_t end_count) override {
    c_.LocalSetRange(key_buffer, start, start_count, end, end_count);
  }
  void ResetRange() override { c_.LocalResetRange(); }
  const std::uint8_t* GetCurrentKey() const override { return c_.LocalGetCurrentKey(); }
  void GetBookmarkKey(std::uint8_t* bookmark, std::uint16_t length) const override {
    c_.LocalGetBookmarkKey(bookmark, length);
  }
  bool SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) override {
    return c_.LocalSetToBookmark(bookmark, keep_flags, lock_held);
  }
  std::uint16_t SetToCursor(TDataCursor& other) override { return c_.LocalSetToCursor(other); }
  void ReadLockTable() override { c_.LocalReadLockTable(); }
  void ReadUnlockTable() override { c_.LocalReadUnlockTable(); }

  void AppendRecord(std::uint8_t* buffer, bool reposition) override {
    c_.LocalAppendRecord(buffer, reposition);
  }
  void ModifyRecord(std::uint8_t* buffer, bool release_lock, bool reposition) override {
    c_.LocalModifyRecord(buffer, release_lock, reposition);
  }
  void DeleteRecord(std::uint8_t* buffer, bool reposition) override {
    c_.LocalDeleteRecord(buffer, reposition);
  }
  void LockRecord(std::uint32_t n) override { c_.LockRecordForCursor(n); }
  void UnlockingRecord(std::uint32_t, bool) override {}
  void FlushChanges(const TChangeFlush& flush) override { c_.LocalFlushChanges(flush); }
  void CancelRecord() override { c_.LocalCancelRecord(); }
  bool RestructuresByFieldId() const override { return true; }

  bool ServerDoesBlobs() const override { return false; }
  std::uint16_t OpenBlob(std::uint16_t field, std::uint8_t* record, std::uint8_t open_mode,
                         bool table_descriptors, bool internal, std::uint32_t& size,
                         bool) override {
    return c_.LocalOpenBlob(field, record, open_mode, table_descriptors, internal, size);
  }
  bool KeepsTextIndex() const override { return true; }
  bool WorksOutVisibleRecords() const override { return true; }
  void BlobFreed(TBlobBuffer&, bool) override {}
  void FreeingAllBlobs(bool, bool) override {}
  void SavingBlobs(std::uint32_t) override {}

  void FilterAdded(TFilter& filter, TExpToken* tree, std::uint8_t, bool estimate_counts,
                   bool cost_checks) override {
    c_.LocalAddFilter(filter, tree, estimate_counts, cost_checks);
  }
  void ChangeFilters(const std::function<void()>& step) override { c_.LocalChangeFilters(step); }
  void FilterActivated(TFilter* handle) override { c_.LocalActivateFilter(handle); }
  void FilterDeactivated(TFilter*) override {}
  void FilterDropping(TFilter*) override {}
  void FilterExpressionReplaced(TFilter& handle, TExpToken* tree) override {
    c_.LocalReplaceFilterExpression(handle, tree);
  }
  void AfterFailedActivation() override { c_.LocalAfterFailedActivation(); }
  void DropUnusedBitmaps() override { c_.LocalDropUnusedBitmaps(); }
  void ComputeFilterRecords(TFilter& filter) override { c_.LocalComputeFilterRecords(filter); }
  void RebuildFilters() override { c_.LocalRebuildFilters(); }
  void ComputeVisibleRecords() override { c_.LocalComputeVisibleRecords(); }
  void FilterRecordChanged(std::uint32_t r, const std::uint8_t* record) override {
    c_.LocalFilterRecordChanged(r, record);
  }
  void FilterRecordDeleted(std::uint32_t r) override { c_.LocalFilterRecordDeleted(r); }

  void AddPrimaryIndex(TIndexDescriptor&, bool) override { c_.LocalAddPrimaryIndex(); }
  void AddSecondaryIndex(TIndexDescriptor&, bool) override { c_.LocalAddSecondaryIndex(); }
  void DeleteIndex(std::uint8_t slot, std::string_view, bool remove) override {
    c_.LocalDeleteIndex(slot, remove);
  }
  void SetIndexName(std::string_view name) override { c_.LocalSetIndexName(name); }

  void FinishCreate(const TDataCursor::TTableDefinition& definition) override {
    TTableCreate::TakeTextIndexParams(c_, definition);
  }
  void DeleteTable() override { c_.LocalDeleteTable(); }
  void RenameTable(std::string_view new_name) override { c_.LocalRenameTable(new_name); }
  void BackupTableFiles() override { c_.LocalBackupTableFiles(); }
  void BackupIndexFile() override { c_.table_->BackupIndexFile(); }
  void RestoreIndexFile(bool skip_copy, bool delete_backup) override {
    c_.table_->RestoreIndexFile(skip_copy, delete_backup);
  }
  void EmptyTable() override { c_.LocalEmptyTable(); }
  void ReadClosedHeader(TDataHeaderImage& header) override { c_.LocalReadClosedHeader(header); }
  void OptimizeTable(std::string_view index_name, bool no_backup, bool) override {
    TTableOptimize(c_, index_name, no_backup).Run();
  }
  void RestructureTable(TDataCursor::TRestructureDefinition& definition) override {
    c_.LocalRestructureTable(definition);
  }
  bool RepairTable(const TRepairOptions& options) override {
    return c_.LocalRepairTable(options);
  }
  bool LoadTextIndexParams() override { return c_.LocalLoadTextIndexParams(); }
  void SaveTextIndexParams() override { c_.LocalSaveTextIndexParams(); }

 private:
  TDataCursor& c_;
};

std::unique_ptr<TCursorAccess> MakeLocalCursorAccess(TDataCursor& cursor) {
  return std::make_unique<TLocalCursorAccess>(cursor);
}

}  // namespace kura
