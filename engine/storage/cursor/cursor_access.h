#pragma once
// The side of a cursor that reaches its table: the table's files in this
// process, or a database server over a remote session. A cursor takes one
// when it is created, by its session's kind, and keeps it for its life, so
// that each operation of the cursor reads as one road and the work that
// differs between the two sides sits behind this interface. The local side
// (cursor_access_local.cpp) does the cursor's own file work itself; the
// remote side (engine/storage/remote/cursor_access_remote.cpp) asks the
// server. Each is called once per operation, never per record of a loop.
//
// Operations whose checks are the same on both sides make them before they
// turn to the side; the side does what is left.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "engine/foundation/first_error.h"
#include "engine/foundation/function_ref.h"
#include "engine/storage/cursor/data_cursor.h"

namespace kura {

class TCursorAccess {
 public:
  virtual ~TCursorAccess() = default;

  // The side's own kind, as the files ask it of the cursor.
  virtual bool Remote() const = 0;
  // 0 for the local side.
  virtual std::int64_t ServerEngineVersion() const = 0;
  // Where the cursor's open BLOBs are loaded from and saved to.
  virtual TBlobValueStore& BlobValues() = 0;

  // ---- Lifecycle ----
  // Once the cursor is registered: the server's handle for it unless
  // `no_request` is set.
  virtual void Attach(bool no_request) = 0;
  // Before the cursor leaves the directory, after its close; raises what
  // the server says.
  virtual void Detach() = 0;
  virtual void Open(bool no_request) = 0;
  // The side's part of Close: open BLOBs, position state and what the side
  // keeps for the table; failures go to `first`.
  virtual void Close(TFirstError& first) = 0;
  virtual std::unique_ptr<TDataCursor> Clone() = 0;
  virtual void Refresh() = 0;
  virtual void SuppressAutoInc(bool flag) = 0;

  // ---- Position and reading ----
  virtual std::uint32_t GetRecordNumber() const = 0;
  // Only asked while the cursor shows records.
  virtual std::uint32_t GetPhysicalRecordNumber() const = 0;
  virtual std::uint32_t GetRecordCount() const = 0;
  virtual void SetToBegin() = 0;
  virtual void SetToEnd() = 0;
  virtual bool SetToRecNo(std::uint32_t n) = 0;
  virtual std::uint16_t GetNextRecord(std::uint8_t* buffer) = 0;
  virtual std::uint16_t GetPriorRecord(std::uint8_t* buffer) = 0;
  virtual std::uint16_t GetCurRecord(std::uint8_t* buffer, bool lock) = 0;
  virtual std::uint16_t CloneCurRecord(std::uint8_t* buffer) = 0;
  virtual std::uint16_t ReadRecordBlock(std::uint32_t& count, std::uint8_t* block) = 0;
  // The cursor's ScanRecords.
  virtual void ScanRecords(TFunctionRef<void(const std::uint8_t* record)> visit) = 0;

  // ---- Keys, ranges and bookmarks (FindKey and the ranges not in record
  // order) ----
  virtual bool FindKey(bool key_buffer, const std::uint8_t* source, std::int32_t field_count,
                       bool nearest, std::uint8_t partial_length, std::uint8_t* record) = 0;
  virtual void SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                        const std::uint8_t* end, std::int32_t end_count) = 0;
  virtual void ResetRange() = 0;
  virtual const std::uint8_t* GetCurrentKey() const = 0;
  // The key of an index bookmark of `length` bytes, already cleared.
  virtual void GetBookmarkKey(std::uint8_t* bookmark, std::uint16_t length) const = 0;
  virtual bool SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) = 0;
  virtual std::uint16_t SetToCursor(TDataCursor& other) = 0;
  virtual void ReadLockTable() = 0;
  virtual void ReadUnlockTable() = 0;

  // ---- Editing ----
  virtual void AppendRecord(std::uint8_t* buffer, bool reposition) = 0;
  virtual void ModifyRecord(std::uint8_t* buffer, TModifyOptions options) = 0;
  virtual void DeleteRecord(std::uint8_t* buffer, bool reposition) = 0;
  // Record n locked for the cursor (a remote cursor's lock the server has
  // taken already), and the server told of its release unless
  // `no_request`.
  virtual void LockRecord(std::uint32_t n) = 0;
  virtual void UnlockingRecord(std::uint32_t n, bool no_request) = 0;
  virtual void FlushChanges(const TChangeFlush& flush) = 0;
  virtual void CancelRecord() = 0;
  // Whether a restructuring cursor's table field numbers are field ids.
  virtual bool RestructuresByFieldId() const = 0;
  // Whether the cursor's visible records are worked out here, record by
  // record, rather than handed over whole by the server.
  virtual bool WorksOutVisibleRecords() const = 0;

  // ---- BLOBs ----
  // Servers before 31100 do a remote cursor's BLOB operations themselves.
  virtual bool ServerDoesBlobs() const = 0;
  // OpenBlob for a cursor that does its BLOBs itself.
  virtual std::uint16_t OpenBlob(std::uint16_t field, std::uint8_t* record, std::uint8_t open_mode,
                                 TBlobOpenOptions options, std::uint32_t& size,
                                 bool no_request) = 0;
  // Whether the cursor keeps the text index, and so a memo's text as it
  // was opened.
  virtual bool KeepsTextIndex() const = 0;
  // Before an open BLOB's last use goes, and before every open BLOB goes.
  virtual void BlobFreed(TBlobBuffer& blob, bool server_flag) = 0;
  virtual void FreeingAllBlobs(bool all, bool no_request) = 0;
  // Before a post saves `count` changed BLOBs.
  virtual void SavingBlobs(std::uint32_t count) = 0;

  // ---- Filters ----
  // A new filter before it joins the list: its optimisation and bitmap, or
  // the server told (`owns` as the filter will own its tree).
  virtual void FilterAdded(TFilter& filter, TExpToken* tree, std::uint8_t owns,
                           bool estimate_counts, bool cost_checks) = 0;
  // Runs a change of the filter list and brings the view up to date.
  virtual void ChangeFilters(const std::function<void()>& step) = 0;
  // Inside ChangeFilters, after the flags are set.
  virtual void FilterActivated(TFilter* handle) = 0;
  virtual void FilterDeactivated(TFilter* handle) = 0;
  virtual void FilterDropping(TFilter* handle) = 0;
  virtual void FilterExpressionReplaced(TFilter& handle, TExpToken* tree) = 0;
  // After an activation failed and the flags were put back.
  virtual void AfterFailedActivation() = 0;
  // The bitmaps of the visible set, which only the local side keeps.
  virtual void DropUnusedBitmaps() = 0;
  virtual void ComputeFilterRecords(TFilter& filter) = 0;
  virtual void RebuildFilters() = 0;
  virtual void ComputeVisibleRecords() = 0;
  virtual void FilterRecordChanged(std::uint32_t r, const std::uint8_t* record) = 0;
  virtual void FilterRecordDeleted(std::uint32_t r) = 0;

  // ---- Indexes (after the checks and the header copy's definition) ----
  virtual void AddPrimaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) = 0;
  virtual void AddSecondaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) = 0;
  // The index in `slot`, found by `name`.
  virtual void DeleteIndex(std::uint8_t slot, std::string_view name, bool remove) = 0;
  virtual void SetIndexName(std::string_view name) = 0;

  // ---- Table operations (after their checks) ----
  // CreateTable's last step before the close.
  virtual void FinishCreate(const TDataCursor::TTableDefinition& definition) = 0;
  virtual void DeleteTable() = 0;
  virtual void RenameTable(std::string_view new_name) = 0;
  virtual void BackupTableFiles() = 0;
  virtual void BackupIndexFile() = 0;
  virtual void RestoreIndexFile(TIndexRestoreOptions options) = 0;
  virtual void EmptyTable() = 0;
  // The closed table's data header.
  virtual void ReadClosedHeader(TDataHeaderImage& header) = 0;
  virtual void OptimizeTable(std::string_view index_name, TOptimizeOptions options) = 0;
  virtual void RestructureTable(TDataCursor::TRestructureDefinition& definition) = 0;
  virtual bool RepairTable(const TRepairOptions& options) = 0;
  // The stored text-index parameters into the cursor; false when none
  // could be read.
  virtual bool LoadTextIndexParams() = 0;
  virtual void SaveTextIndexParams() = 0;
};

// The side for a cursor of a local or a remote session.
std::unique_ptr<TCursorAccess> MakeLocalCursorAccess(TDataCursor& cursor);
std::unique_ptr<TCursorAccess> MakeRemoteCursorAccess(TDataCursor& cursor);

// The cancel of an edit as the client does it (the local side, and a remote
// cursor of a server too old to do it): the record lock the edit took goes
// under pessimistic locking, the mark of a change by another program under
// optimistic locking.
void CancelRecordHere(TDataCursor& cursor);

}  // namespace kura
