// The remote side of a cursor: each operation is a request to the database
// server, which answers with the cursor's new state (and what was read);
// the cursor keeps copies of the table's headers and of what the server
// last reported (cursor_remote.cpp reads the state; filter_remote.cpp sends
// the filter requests).

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/foundation/collation.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/name_text.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/files/index_file.h"
#include "engine/storage/files/record.h"
#include "engine/storage/protocol/remote_request.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/table/text_index_params_store.h"
#include "engine/storage/remote/text_index_params_remote.h"

namespace kura {

namespace {

// The requests a remote session sends for the index operations.
constexpr std::uint16_t kSetIndexNameRequest = 19;
constexpr std::uint16_t kAddPrimaryIndexRequest = 57;
constexpr std::uint16_t kAddSecondaryIndexRequest = 58;
constexpr std::uint16_t kDeleteIndexRequest = 59;

// Servers from these versions on cancel an edit themselves, and take the
// force-rebuild flag of a repair.
constexpr std::int64_t kCancelRecordServerVersion = 30900;
constexpr std::int64_t kForceRebuildServerVersion = 30800;
// From this engine version on a server leaves a remote cursor's BLOBs to
// the client, the data moving through the server (a cloned record comes
// with its BLOBs open on the server).
constexpr std::int64_t kClientBlobServerVersion = 31100;
// Servers from these versions on tell which tables they opened for the
// cursor's kind.
constexpr std::int64_t kCursorCountServerVersion = 30600;
constexpr std::int64_t kOpenCountServerVersion = 30500;
// The records a read asks for at once.
constexpr std::uint32_t kRecordsWanted = 1;
constexpr std::uint8_t kBlobReadWrite = 2;

[[noreturn]] void RaiseBadReply() { RaiseEngineError(KURA_UNCOMPRESS); }

bool ValidIndexNumber(std::uint8_t number) {
  return number == kRecordOrderIndex || number <= kTextIndexSlot;
}

}  // namespace

class TRemoteCursorAccess final : public TCursorAccess {
 public:
  explicit TRemoteCursorAccess(TDataCursor& cursor) : c_(cursor) {}

  bool Remote() const override { return true; }
  TBlobValueStore& BlobValues() override { return BlobServerStore(); }
  std::int64_t ServerEngineVersion() const override {
    return c_.Session().ServerEngineVersion();
  }

  // ---- Lifecycle ----
  void Attach(bool no_request) override {
    if (no_request) return;
    c_.SendRequest(REQUEST_CREATECURSOR, c_.directory_->RemoteHandle());
    c_.remote_handle_ = c_.remote_reply_.ReadU32();
  }
  void Detach() override {
    if (c_.open_mode_.ResultTable || c_.remote_handle_ == 0) return;
    c_.SendRequest(REQUEST_FREECURSOR, c_.remote_handle_);
  }
  void Open(bool no_request) override {
    c_.OpenSharedTable();
    try {
      // Without a request of its own the cursor reads what the request that
      // made it left in its reply (a clone).
      if (!no_request) {
        c_.SendRequest(REQUEST_OPENCURSOR, c_.remote_handle_, [&](TRemoteRequest& request) {
          request.AddText(c_.table_name_);
          request.AddFlag(c_.open_mode_.Exclusive);
          request.AddFlag(c_.read_only_);
          request.AddFlag(c_.open_mode_.InMemory);
        });
      }
      ReadOpenReply();
    } catch (...) {
      // The error that stopped the open is the one to report.
      DropFailure([&] { c_.Close(true); });
      throw;
    }
  }
  void Close(TFirstError& first) override {
    // A server frees what a remote cursor held open when it closes the
    // cursor.
    c_.blobs_.Clear();
    if (!c_.open_mode_.ResultTable) {
      // The server closes the cursor with the connection when it cannot be told.
      DropFailure([&] {
        c_.SendRequest(REQUEST_CLOSECURSOR, c_.remote_handle_);
      });
    }
    first.Run([&] { c_.ReleaseOpenState(); });
    c_.remote_reply_.Clear();
    c_.remote_reply_code_ = 0;
  }
  std::unique_ptr<TDataCursor> Clone() override {
    c_.directory_->CheckConnection();
    auto clone = std::make_unique<TDataCursor>(c_.directory_, true);
    c_.SendPositioned(REQUEST_CLONECURSOR);
    clone->remote_handle_ = c_.remote_reply_.ReadU32();
    c_.GiveOpenSettingsTo(*clone);
    // The rest of the reply opens the clone as the reply to its own open
    // would.
    clone->remote_reply_ = c_.remote_reply_;
    clone->remote_reply_code_ = REQUEST_CLONECURSOR;
    c_.remote_reply_.Clear();
    clone->Open(true);
    return clone;
  }
  void Refresh() override { Positioned(REQUEST_REFRESH); }
  void SuppressAutoInc(bool flag) override {
    c_.SendRequest(REQUEST_SUPPRESSAUTOINC, c_.remote_handle_,
                   [&](TRemoteRequest& request) { request.AddFlag(flag); });
  }

  // ---- Position and reading: as the server last reported ----
  std::uint32_t GetRecordNumber() const override { return c_.position_.RecordNumber; }
  std::uint32_t GetPhysicalRecordNumber() const override {
    return c_.position_.PhysicalRecordNo;
  }
  std::uint32_t GetRecordCount() const override { return c_.remote_record_count_; }
  void SetToBegin() override { Unpositioned(REQUEST_SETTOBEGIN); }
  void SetToEnd() override { Unpositioned(REQUEST_SETTOEND); }
  bool SetToRecNo(std::uint32_t n) override {
    c_.SendRequest(REQUEST_SETTORECNO, c_.remote_handle_,
                   [n](TRemoteRequest& request) { request.AddU32(n); });
    c_.ReadCursorState(c_.remote_reply_);
    return true;
  }
  std::uint16_t GetNextRecord(std::uint8_t* buffer) override {
    return ReadNeighbour(REQUEST_GETNEXTRECORD, buffer);
  }
  std::uint16_t GetPriorRecord(std::uint8_t* buffer) override {
    return ReadNeighbour(REQUEST_GETPRIORRECORD, buffer);
  }
  std::uint16_t GetCurRecord(std::uint8_t* buffer, bool lock) override {
    c_.SendPositioned(REQUEST_GETCURRECORD, [&](TRemoteRequest& request) {
      if (buffer != nullptr) request.AddRequestParam(buffer, c_.record_buffer_size_);
      else request.AddRequestParam(nullptr, 0);
      request.AddFlag(lock);
    });
    const std::uint16_t result = c_.remote_reply_.ReadU16();
    c_.ReadCursorState(c_.remote_reply_);
    if (buffer != nullptr) {
      ReadRecord(buffer);
      if (result != 0) c_.ClearRecordBuffer(buffer);
    }
    // The server holds the lock; the table remembers it, so that closing the
    // table lets it go.
    if (result == 0 && lock && c_.Session().LockProtocol() == lpPessimistic &&
        c_.position_.PhysicalRecordNo != 0) {
      c_.LockCurrentRecord(c_.position_.PhysicalRecordNo);
    }
    return result;
  }
  std::uint16_t CloneCurRecord(std::uint8_t* buffer) override {
    c_.SendPositioned(REQUEST_CLONECURRECORD);
    const std::uint16_t result = c_.remote_reply_.ReadU16();
    c_.ReadCursorState(c_.remote_reply_);
    ReadRecord(buffer);
    if (result != 0 || ServerEngineVersion() < kClientBlobServerVersion) return result;
    // The copy's BLOBs come with the reply and are held here until posted.
    for (std::uint16_t n = 1; n <= c_.fields_.size(); ++n) {
      const TFieldDescriptor& desc = c_.fields_[n - 1].Desc;
      if (desc.FieldType != kFieldTypeBlob || buffer[desc.Offset] == 0) continue;
      std::uint32_t size = 0;
      c_.CheckError(c_.OpenBlob(n, buffer, kBlobReadWrite,
                                {.TableDescriptors = false, .Internal = true}, size, true),
                    "");
    }
    return result;
  }
  std::uint16_t ReadRecordBlock(std::uint32_t& count, std::uint8_t* block) override {
    const std::uint32_t wanted = count;
    c_.SendPositioned(REQUEST_READRECORDBLOCK,
                      [&](TRemoteRequest& request) { request.AddU32(wanted); });
    TRemoteReply& reply = c_.remote_reply_;
    const std::uint16_t result = reply.ReadU16();
    c_.ReadCursorState(reply);
    const std::uint32_t got = reply.ReadU32();
    const std::span<const std::uint8_t> records = reply.NextParam();
    // More records than asked for, or a block that is not that many whole
    // records, would not fit the caller's block.
    if (got > wanted || records.size() != std::size_t{got} * c_.record_buffer_size_) {
      RaiseBadReply();
    }
    if (!records.empty()) std::memcpy(block, records.data(), records.size());
    count = got;
    return result;
  }
  void ScanRecords(TFunctionRef<void(const std::uint8_t* record)> visit) override {
    // The server hands records out in blocks; a clone walks them, so that
    // this cursor keeps its place.
    constexpr std::uint32_t kBlockRecords = 256;
    const std::unique_ptr<TDataCursor> walker = c_.Clone();
    walker->SetToBegin();
    const std::size_t size = walker->GetRecordBufferSize();
    std::vector<std::uint8_t> block(kBlockRecords * size);
    for (std::uint16_t result = 0; result == 0;) {
      std::uint32_t count = kBlockRecords;
      result = walker->ReadRecordBlock(count, block.data());
      if (result != 0 && result != KURA_EOF) c_.CheckError(result, "");
      for (std::uint32_t i = 0; i < count; ++i) visit(block.data() + i * size);
    }
  }

  // ---- Keys, ranges and bookmarks ----
  bool FindKey(bool key_buffer, const std::uint8_t* source, std::int32_t field_count,
               bool nearest, std::uint8_t partial_length, std::uint8_t* record) override {
    std::array<std::uint8_t, kCursorKeyBufferSize> key{};
    if (source != nullptr) c_.MakeSourceKey(key_buffer, source, key.data());
    c_.SendPositioned(REQUEST_FIND, [&](TRemoteRequest& request) {
      request.AddRequestParam(key.data(), c_.GetKeyLength());
      request.AddU32(static_cast<std::uint32_t>(field_count));
      request.AddFlag(nearest);
      request.AddU8(partial_length);
      request.AddFlag(record != nullptr);
    });
    const bool found = c_.remote_reply_.ReadFlag();
    c_.ReadCursorState(c_.remote_reply_);
    if (record != nullptr) ReadRecord(record);
    return found;
  }
  void SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                const std::uint8_t* end, std::int32_t end_count) override {
    std::array<std::uint8_t, kCursorKeyBufferSize> start_key{};
    std::array<std::uint8_t, kCursorKeyBufferSize> end_key{};
    // A missing end is open: the lowest (highest) key there is.
    if (start != nullptr) c_.MakeSourceKey(key_buffer, start, start_key.data());
    if (end != nullptr) c_.MakeSourceKey(key_buffer, end, end_key.data());
    else end_key.fill(0xFF);
    const std::uint16_t length = c_.GetKeyLength();
    c_.SendPositioned(REQUEST_SETRANGE, [&](TRemoteRequest& request) {
      request.AddRequestParam(start_key.data(), length);
      request.AddU32(static_cast<std::uint32_t>(start_count));
      request.AddRequestParam(end_key.data(), length);
      request.AddU32(static_cast<std::uint32_t>(end_count));
    });
    c_.ReadCursorState(c_.remote_reply_);
    c_.StoreRangeStartKey(start_key.data());
    c_.StoreRangeEndKey(end_key.data());
    c_.range_active_ = true;
  }
  void ResetRange() override {
    Positioned(REQUEST_RESETRANGE);
    c_.range_active_ = false;
  }
  // The key the server reported.
  const std::uint8_t* GetCurrentKey() const override { return c_.remote_key_.data(); }
  void GetBookmarkKey(std::uint8_t* bookmark, std::uint16_t length) const override {
    std::memcpy(bookmark, c_.remote_key_.data(),
                std::min<std::size_t>(length, c_.remote_key_.size()));
  }
  // Bookmarks of a remote cursor are the server's to find.
  bool SetToBookmark(const std::uint8_t* bookmark, bool keep_flags, bool lock_held) override {
    c_.SendRequest(REQUEST_SETTOBOOKMARK, c_.remote_handle_, [&](TRemoteRequest& request) {
      request.AddRequestParam(bookmark, c_.BookmarkLength());
      request.AddFlag(keep_flags);
      request.AddFlag(lock_held);
    });
    const bool result = c_.remote_reply_.ReadFlag();
    c_.ReadCursorState(c_.remote_reply_);
    return result;
  }
  std::uint16_t SetToCursor(TDataCursor& other) override {
    c_.SendPositioned(REQUEST_SETTOCURSOR, [&](TRemoteRequest& request) {
      request.AddU32(other.remote_handle_);
      other.AddCursorPosition(request);
    });
    const std::uint16_t result = c_.remote_reply_.ReadU16();
    c_.ReadCursorState(c_.remote_reply_);
    return result;
  }
  // The server holds the read lock a statement needs while it serves it.
  void ReadLockTable() override {}
  void ReadUnlockTable() override {}

  // ---- Editing ----
  void AppendRecord(std::uint8_t* buffer, bool reposition) override {
    PostRecord(REQUEST_APPENDRECORD, buffer, false, reposition);
  }
  void ModifyRecord(std::uint8_t* buffer, TModifyOptions options) override {
    PostRecord(REQUEST_MODIFYRECORD, buffer, options.ReleaseLock, options.Reposition);
  }
  void DeleteRecord(std::uint8_t* buffer, bool reposition) override {
    PostRecord(REQUEST_DELETERECORD, buffer, false, reposition);
  }
  void LockRecord(std::uint32_t n) override {
    // The server took the lock; the table only keeps a record of it.
    if (c_.table_->IsCursorLocked(n)) c_.RaiseCursorError(KURA_RECLOCKFAILED);
    c_.table_->LockRecord(n);
    c_.table_->MarkCursorLocked(n);
  }
  void UnlockingRecord(std::uint32_t n, bool no_request) override {
    if (no_request) return;
    c_.SendPositioned(REQUEST_WRITEUNLOCKRECORD,
                      [n](TRemoteRequest& request) { request.AddU32(n); });
  }
  void FlushChanges(const TChangeFlush& flush) override {
    c_.SendRequest(REQUEST_FLUSHBUFFERS, c_.remote_handle_, [&](TRemoteRequest& request) {
      request.AddFlag(flush.Always);
      request.AddFlag(flush.ClearCaches);
      request.AddFlag(flush.DataChanged);
      request.AddFlag(flush.IndexChanged);
      request.AddFlag(flush.BlobChanged);
    });
  }
  void CancelRecord() override {
    // Older servers leave the cancel to the client, as a local cursor does
    // it.
    if (ServerEngineVersion() < kCancelRecordServerVersion) return CancelRecordHere(c_);
    // The server lets go of what the edit held; the cursor drops its own
    // record of a pessimistic lock without asking again.
    c_.SendRequest(REQUEST_CANCELRECORD, c_.remote_handle_);
    if (c_.Session().LockProtocol() == lpPessimistic && c_.locked_record_ != 0) {
      c_.UnlockCurrentRecord(0, true);
    }
  }
  bool RestructuresByFieldId() const override { return false; }

  // ---- BLOBs ----
  bool ServerDoesBlobs() const override {
    return ServerEngineVersion() < kClientBlobServerVersion;
  }
  std::uint16_t OpenBlob(std::uint16_t field, std::uint8_t* record, std::uint8_t open_mode,
                         TBlobOpenOptions options, std::uint32_t& size, bool no_request) override {
    const bool table_descriptors = options.TableDescriptors;
    const TFieldDescriptor desc = c_.BlobFieldDesc(field, table_descriptors);
    const bool fresh =
        desc.FieldType == kFieldTypeBlob && BlobValue(record, desc) >= 0;
    if (!fresh) {
      return c_.OpenBlobInOperation(field, record, open_mode, options, size);
    }
    if (!no_request) {
      c_.SendRequest(REQUEST_OPENBLOB, c_.remote_handle_, [&](TRemoteRequest& request) {
        request.AddU16(field);
        request.AddRequestParam(record, c_.BlobRecordSize(table_descriptors));
        request.AddU8(open_mode);
        request.AddFlag(options.Internal);
        request.AddFlag(table_descriptors);
      });
    }
    const std::uint32_t handle = c_.remote_reply_.ReadU32();
    // The value, when stored, is loaded from the rest of the reply.
    const std::uint16_t code = c_.OpenBlobInOperation(field, record, open_mode, options, size);
    if (code == 0) c_.FindOpenBlob(-BlobValue(record, desc))->SetRemoteHandle(handle);
    return code;
  }
  // The server keeps the text index.
  bool KeepsTextIndex() const override { return false; }
  bool WorksOutVisibleRecords() const override { return false; }
  void BlobFreed(TBlobBuffer& blob, bool server_flag) override {
    c_.SendRequest(REQUEST_FREEBLOB, c_.remote_handle_, [&](TRemoteRequest& request) {
      request.AddU32(blob.GetRemoteHandle());
      request.AddFlag(server_flag);
    });
  }
  void FreeingAllBlobs(bool all, bool no_request) override {
    if (!ServerDoesBlobs() && no_request) return;
    c_.SendRequest(REQUEST_FREEALLBLOBS, c_.remote_handle_,
                   [&](TRemoteRequest& request) { request.AddFlag(all); });
  }
  // A remote cursor's BLOBs travel in the request that posts the record:
  // their count, then each one.
  void SavingBlobs(std::uint32_t count) override {
    if (ServerDoesBlobs()) return;
    std::uint8_t word[4];
    PutU32(word, count);
    c_.AddRequestParam(word, sizeof word);
  }

  // ---- Filters: the server keeps them and moves the cursor ----
  void FilterAdded(TFilter& filter, TExpToken* tree, std::uint8_t owns, bool, bool) override {
    // The server is told whether the filter owns its tree; the filter takes
    // it over only afterwards, so that a failed request frees it once.
    filter.OwnsExpression = owns;
    try {
      c_.SendFilterRequest(
          tree != nullptr ? TFilterRequest::AddExpression : TFilterRequest::AddCallback, &filter);
    } catch (...) {
      filter.OwnsExpression = 0;
      throw;
    }
    filter.OwnsExpression = 0;
  }
  // The server moves a remote cursor and says where.
  void ChangeFilters(const std::function<void()>& step) override { step(); }
  void FilterActivated(TFilter* handle) override {
    c_.SendFilterRequest(TFilterRequest::Activate, handle);
  }
  void FilterDeactivated(TFilter* handle) override {
    c_.SendFilterRequest(TFilterRequest::Deactivate, handle);
  }
  void FilterDropping(TFilter* handle) override {
    c_.SendFilterRequest(TFilterRequest::Drop, handle);
  }
  void FilterExpressionReplaced(TFilter&, TExpToken*) override {}
  void AfterFailedActivation() override {}
  void DropUnusedBitmaps() override {}
  void ComputeFilterRecords(TFilter&) override {}
  void RebuildFilters() override {}
  void ComputeVisibleRecords() override {}
  void FilterRecordChanged(std::uint32_t, const std::uint8_t*) override {}
  void FilterRecordDeleted(std::uint32_t) override {}

  // ---- Indexes: the server builds and deletes them ----
  void AddPrimaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) override {
    SendAddIndexRequest(kAddPrimaryIndexRequest, descriptor, progress_wanted);
  }
  void AddSecondaryIndex(TIndexDescriptor& descriptor, bool progress_wanted) override {
    SendAddIndexRequest(kAddSecondaryIndexRequest, descriptor, progress_wanted);
  }
  void DeleteIndex(std::uint8_t slot, std::string_view name, bool remove) override {
    SendIndexRequest(kDeleteIndexRequest, [&](TRemoteRequest& request) {
      request.AddText(name);
      request.AddFlag(remove);
    });
    // The server's table lost the index; so does the copy of its header.
    c_.table_->IndexFile().DeleteIndexDescriptor(slot, remove);
    // As locally: a cursor on the index it deleted goes to the primary one.
    if (c_.index_position_.ActiveIndexNumber == slot) c_.SetActiveIndexNumber(kPrimaryIndexSlot);
    if (c_.index_position_.ActiveIndexNumber != kRecordOrderIndex) c_.LoadActiveIndexInfo();
  }
  void SetIndexName(std::string_view name) override {
    SendIndexRequest(kSetIndexNameRequest,
                     [&](TRemoteRequest& request) { request.AddText(name); });
    // The server found the index by the name; the copy of its header holds
    // the same names.
    for (int slot = 0; slot <= c_.GetIndexCount(); ++slot) {
      if (!SameName(c_.table_->GetIndexDescriptor(slot).Name, name)) continue;
      c_.SetActiveIndexNumber(static_cast<std::uint8_t>(slot));
      c_.LoadActiveIndexInfo();
      c_.active_index_info_.Name = name;
      return;
    }
  }

  // ---- Table operations: the server does the work and reports back ----
  // The server makes the table.
  void FinishCreate(const TDataCursor::TTableDefinition& definition) override {
    SendTableRequest(REQUEST_CREATETABLE, [&](TRemoteRequest& request) {
      request.AddFlag(c_.open_mode_.Temporary);
      AddTableDefinition(request, definition);
      request.AddFlag(definition.Overwrite);
    });
  }
  void DeleteTable() override {
    SendTableRequest(REQUEST_DELETETABLE);
  }
  void RenameTable(std::string_view new_name) override {
    SendTableRequest(REQUEST_RENAMETABLE, [&](TRemoteRequest& request) {
      request.AddText(new_name);
    });
  }
  // A server's files are not the client's to move.
  void BackupTableFiles() override { c_.RaiseCursorError(KURA_REMOTEINVREQUEST); }
  void BackupIndexFile() override { c_.RaiseCursorError(KURA_OSEBADF); }
  void RestoreIndexFile(TIndexRestoreOptions) override { c_.RaiseCursorError(KURA_OSEBADF); }
  void EmptyTable() override { Unpositioned(REQUEST_EMPTYTABLE); }
  void ReadClosedHeader(TDataHeaderImage& header) override {
    SendTableRequest(REQUEST_GETDATAHEADER);
    header.fill(0);
    const std::span<const std::uint8_t> reply = c_.Session().Reply().NextParam();
    std::copy_n(reply.begin(), std::min(reply.size(), header.size()), header.begin());
  }
  void OptimizeTable(std::string_view index_name, TOptimizeOptions options) override {
    SendTableRequest(REQUEST_OPTIMIZETABLE, [&](TRemoteRequest& request) {
      request.AddText(index_name);
      request.AddFlag(options.NoBackup);
      request.AddFlag(options.ProgressWanted);
    });
  }
  void RestructureTable(TDataCursor::TRestructureDefinition& definition) override {
    SendTableRequest(REQUEST_RESTRUCTURETABLE, [&](TRemoteRequest& request) {
      AddTableDefinition(request, definition.Table);
      request.AddU32(static_cast<std::uint32_t>(definition.AutoIncStart));
      request.AddFlag(definition.NoBackup);
      request.AddFlag(definition.ServerOnlyFlag1);
      request.AddFlag(definition.ServerOnlyFlag2);
    });
  }
  bool RepairTable(const TRepairOptions& options) override {
    SendTableRequest(REQUEST_REPAIRTABLE, [&](TRemoteRequest& request) {
      request.AddFlag(options.VerifyOnly);
      request.AddFlag(options.AdoptBlobIds);
      request.AddFlag(options.Progress);
      request.AddFlag(options.Log);
      if (ServerEngineVersion() >= kForceRebuildServerVersion) {
        request.AddFlag(options.ForceIndexRebuild);
      }
    });
    return c_.Session().Reply().ReadFlag();
  }
  // A server too old to tell leaves the defaults.
  bool LoadTextIndexParams() override {
    if (ServerEngineVersion() < kTextIndexParamsServerVersion) return false;
    c_.SendRequest(REQUEST_TEXTINDEXPARAMS, c_.remote_handle_);
    ReadTextIndexParamsReply(c_.Session().Reply(), c_.text_params_);
    return true;
  }
  // The server keeps the parameters with the table.
  void SaveTextIndexParams() override {}

 private:
  // What the reply to an open (or to the clone request that made the
  // cursor) holds after its error word: the table's state when this cursor
  // is its first, the cursor's state, its index; the cursor takes the
  // table's definition as a local cursor does.
  void ReadOpenReply() {
    TDataTable& table = *c_.table_;
    TRemoteReply& reply = c_.remote_reply_;
    const std::int64_t version = ServerEngineVersion();
    bool with_table_state = true;
    if (version >= kCursorCountServerVersion) {
      with_table_state =
          c_.open_mode_.ResultTable != c_.open_mode_.QuerySource || table.CursorCount() == 1;
    } else if (version >= kOpenCountServerVersion) {
      with_table_state = table.OpenCount() == 1;
    }
    if (with_table_state) table.ReadRemoteState(reply, version);
    if (table.ReadOnly()) c_.read_only_ = true;
    c_.read_only_attribute_ = table.ReadOnlyAttribute();
    if (c_.read_only_attribute_) c_.read_only_ = true;

    c_.ReadCursorState(reply);
    const std::uint8_t index = reply.ReadU8();
    if (!ValidIndexNumber(index)) RaiseBadReply();

    c_.language_id_ = table.GetLanguageId();
    c_.sort_id_ = table.GetSortId();
    GetLanguageCharMap(c_.language_id_, c_.sort_id_, c_.char_map_);
    c_.field_count_ = table.GetFieldCount();
    c_.record_buffer_size_ = table.GetRecordLength();
    c_.CopyFieldDescriptors();
    c_.current_record_ = table.DataFile().PopRecord();
    c_.range_start_key_ = std::make_unique<std::uint8_t[]>(kCursorKeyBufferSize);
    c_.range_end_key_ = std::make_unique<std::uint8_t[]>(kCursorKeyBufferSize);
    const bool range_active = c_.range_active_;
    const std::uint32_t range_start = c_.range_start_;
    const std::uint32_t range_end = c_.range_end_;
    c_.ClearRange();
    // The server's range stands; only the keys it was set from stay here.
    c_.range_active_ = range_active;
    c_.range_start_ = range_start;
    c_.range_end_ = range_end;
    c_.SetActiveIndexNumber(index);
  }

  // The record a reply carries, into `buffer` (none: skipped) and into the
  // cursor's current record.
  void ReadRecord(std::uint8_t* buffer) {
    const std::span<const std::uint8_t> record = c_.remote_reply_.NextParam();
    // A record longer than the cursor's buffer cannot be the table's.
    if (record.size() > c_.record_buffer_size_) RaiseBadReply();
    if (buffer != nullptr) {
      std::memset(buffer, 0, c_.record_buffer_size_);
      std::memcpy(buffer, record.data(), record.size());
    }
    if (c_.current_record_ != nullptr) {
      std::uint8_t* image = c_.current_record_->GetBuffer();
      const std::size_t length = c_.current_record_->RecordLength();
      std::memset(image, 0, length);
      std::memcpy(image, record.data(), std::min(length, record.size()));
    }
  }

  std::uint16_t ReadNeighbour(std::uint16_t code, std::uint8_t* buffer) {
    // Records the server sent ahead answer the next reads of the same kind.
    if (!c_.HasBufferedReply(code)) {
      c_.SendPositioned(code, [](TRemoteRequest& request) { request.AddU32(kRecordsWanted); });
    }
    const std::uint16_t result = c_.remote_reply_.ReadU16();
    c_.ReadCursorState(c_.remote_reply_);
    ReadRecord(buffer);
    if (result != 0 && buffer != nullptr) c_.ClearRecordBuffer(buffer);
    return result;
  }

  // AppendRecord, ModifyRecord and DeleteRecord: the record goes to the
  // server (with the changed BLOBs from servers that leave them to the
  // client), which posts it and answers with the cursor's new state.
  void PostRecord(std::uint16_t code, std::uint8_t* buffer, bool release_lock, bool reposition) {
    const bool blobs_along =
        code != REQUEST_DELETERECORD && ServerEngineVersion() >= kClientBlobServerVersion;
    c_.SendPositioned(code, [&](TRemoteRequest& request) {
      request.AddRequestParam(buffer, c_.record_buffer_size_);
      if (code == REQUEST_MODIFYRECORD) request.AddFlag(release_lock);
      request.AddFlag(reposition);
      if (blobs_along) c_.SaveModifiedBlobs();
    });
    const std::uint32_t n = c_.position_.PhysicalRecordNo;
    const bool has_blobs = c_.table_->GetBlobFieldCount() > 0;
    // The server posted the BLOBs with the record, or freed them.
    if (code == REQUEST_APPENDRECORD && has_blobs) c_.blobs_.Clear();
    if (code == REQUEST_DELETERECORD && has_blobs &&
        ServerEngineVersion() >= kClientBlobServerVersion) {
      c_.blobs_.Clear();
    }
    // The server let go of the lock the edit held; so does the cursor's own
    // record of it.
    const bool released =
        (code == REQUEST_MODIFYRECORD && release_lock &&
         c_.Session().LockProtocol() == lpPessimistic) ||
        (code == REQUEST_DELETERECORD && n == c_.locked_record_);
    if (released && n != 0 && c_.table_->IsCursorLocked(n)) c_.UnlockCurrentRecord(n, true);
    c_.ReadCursorState(c_.remote_reply_);
  }

  // A table operation's request: the table's name and whether it lies in
  // memory come first.
  void SendTableRequest(std::uint16_t code,
                        const std::function<void(TRemoteRequest&)>& add_params = {}) {
    c_.SendRequest(code, c_.remote_handle_, [&](TRemoteRequest& request) {
      request.AddText(c_.table_name_);
      request.AddFlag(c_.open_mode_.InMemory);
      if (add_params) add_params(request);
    });
  }

  // What creating and restructuring a table send alike: the header values,
  // the fields, the indexes, the text-index parameters (servers from 30400
  // on) and the primary-may-be-empty flag.
  void AddTableDefinition(TRemoteRequest& request,
                          const TDataCursor::TTableDefinition& d) const {
    const bool with_text_index = ServerEngineVersion() >= kTextIndexParamsServerVersion;
    request.AddU16(d.LanguageId);
    request.AddU16(d.SortId);
    request.AddU16(d.UserMajorVersion);
    request.AddU16(d.UserMinorVersion);
    request.AddFlag(d.Encrypted);
    request.AddText(d.Password);
    request.AddText(d.Description);
    request.AddU16(d.BlobBlockSize);
    request.AddU16(static_cast<std::uint16_t>(d.Fields.size()));
    TFieldDescriptorImage field{};
    for (const TFieldDescriptor& desc : d.Fields) {
      EncodeFieldDescriptor(desc, field.data());
      request.AddRequestParam(field.data(), field.size());
    }
    request.AddU8(d.SecondaryIndexCount);
    std::array<std::uint8_t, kIndexDescriptorSize> index{};
    for (int slot = 0; slot <= d.SecondaryIndexCount; ++slot) {
      d.Indexes[slot].Encode(index.data());
      request.AddRequestParam(index.data(), index.size());
    }
    if (with_text_index) {
      d.Indexes[kTextIndexSlot].Encode(index.data());
      request.AddRequestParam(index.data(), index.size());
      AddTextIndexParams(request, d.StopWords, d.SpaceChars, d.IncludeChars);
    }
    request.AddFlag(d.PrimaryMayBeEmpty);
  }
  static std::int32_t BlobValue(const std::uint8_t* record, const TFieldDescriptor& desc) {
    return static_cast<std::int32_t>(GetU32(record + desc.Offset + 1));
  }
  // A request without the cursor's position, answered with its new state.
  void Unpositioned(std::uint16_t code) {
    c_.SendRequest(code, c_.remote_handle_);
    c_.ReadCursorState(c_.remote_reply_);
  }
  // A request from the cursor's position, answered with its new state.
  void Positioned(std::uint16_t code) {
    c_.SendPositioned(code);
    c_.ReadCursorState(c_.remote_reply_);
  }
  // The one place the index requests go out from: the server does the work
  // and sends the cursor state back.
  void SendIndexRequest(std::uint16_t request,
                        const std::function<void(TRemoteRequest&)>& add_params) {
    c_.SendPositioned(request, add_params);
    c_.ReadCursorState(c_.RemoteReply());
  }
  // Adding an index on the server: the descriptor as defined in the copy of
  // the header, and whether progress is wanted.
  void SendAddIndexRequest(std::uint16_t request, const TIndexDescriptor& descriptor,
                           bool progress_wanted) {
    SendIndexRequest(request, [&](TRemoteRequest& r) {
      std::array<std::uint8_t, kIndexDescriptorSize> image{};
      descriptor.Encode(image.data());
      r.AddRequestParam(image.data(), image.size());
      r.AddFlag(progress_wanted);
    });
    if (c_.index_position_.ActiveIndexNumber != kRecordOrderIndex) c_.LoadActiveIndexInfo();
  }

  TDataCursor& c_;
};

std::unique_ptr<TCursorAccess> MakeRemoteCursorAccess(TDataCursor& cursor) {
  return std::make_unique<TRemoteCursorAccess>(cursor);
}

}  // namespace kura
