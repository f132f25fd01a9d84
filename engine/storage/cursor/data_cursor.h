#pragma once
// The access path through which the SQL engine and the dataset components
// work on a table: one cursor per open table per user of it. A cursor is
// created on a database directory, configured with its open flags, opened
// onto the directory's shared table (TDataTable), and closed again; it keeps
// its own copies of the table's field descriptors (so that a result-table
// cursor can carry field origins and calculated fields the data file lacks),
// reports the table's properties, and holds the table's text-index
// parameters.
//
// The record, index and BLOB files ask their questions of the cursor
// (TRecordCursor; TIndexCursor through its owned index position,
// TCursorIndexPosition; TBlobCursor through its owned BLOB handles,
// TCursorBlobHandles); it answers from its position and read-ahead state.
// Change detection is TCursorSync's.
//
// Events are std::function slots, called only when set; Close clears them.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_context.h"
#include "engine/foundation/expression_parser.h"
#include "engine/foundation/function_ref.h"
#include "engine/foundation/language_char_maps_list.h"
#include "engine/foundation/language_string_list.h"
#include "engine/foundation/records_bitmap.h"
#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/files/blob_cursor.h"
#include "engine/storage/cursor/cursor_blob_handles.h"
#include "engine/storage/cursor/cursor_filter_set.h"
#include "engine/storage/cursor/cursor_index_position.h"
#include "engine/storage/cursor/cursor_sync.h"
#include "engine/storage/files/data_file_header.h"
#include "engine/foundation/field_descriptor.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/files/index_cursor.h"
#include "engine/storage/files/record_cursor.h"
#include "engine/storage/files/record_sort.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/table/table_definition_checks.h"
#include "engine/storage/protocol/remote_callbacks.h"
#include "engine/storage/protocol/remote_request.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/open_mode.h"
#include "engine/storage/table/table_files_definition.h"
#include "engine/storage/table/text_index.h"

namespace kura {

class TBlock;
class TCursorAccess;
class TMemoryResultAccess;
class TFirstError;
class TDataDirectory;
class TDataSession;
class TDataTable;
class TFileHandler;
class TKeySortBuffer;
class TPage;
class TRecord;
class TRecordUndo;

// One field as a cursor holds it: the 768 descriptor bytes as they were
// stored or handed over, the decoded descriptor, and the calculated field's
// expression tree. The stored bytes at 248 are another program's pointer
// value and mean nothing here, so they are kept as they came and the tree
// this program evaluates is held beside them.
struct TCursorField {
  TFieldDescriptorImage Stored{};
  TFieldDescriptor Desc;
  TExpTreeHolder Expression;

  // A field from descriptor bytes and, for a calculated field, the tree it
  // evaluates (copied).
  static TCursorField FromImage(const std::uint8_t* image, const TExpToken* expression = nullptr);
  // Writes Desc back into Stored; the bytes Desc does not describe (the
  // pointer value and the reserved tail) stay as they are.
  void StoreDesc();
};

// Active index numbers with a meaning of their own.
inline constexpr std::uint8_t kRecordOrderIndex = 255;
// Room for the longest key any index of a table can hold.
inline constexpr std::size_t kCursorKeyBufferSize = kMaxStoredKeyLength;
// At most this many field definitions are taken from another cursor.
inline constexpr std::uint16_t kAssignedFieldLimit = 1023;

// A step an update hands to its posting frame: refers to a callable that
// outlives the frame, without copying it or allocating.
template <class TSignature>
class TPostingStep;
template <class TResult, class... TArgs>
class TPostingStep<TResult(TArgs...)> {
 public:
  TPostingStep() = default;
  template <class TCallable>
    requires(!std::is_same_v<std::remove_cv_t<TCallable>, TPostingStep>)
  TPostingStep(TCallable& callable)  // NOLINT: taken where a step is expected
      : callable_(&callable), call_([](void* target, TArgs... args) -> TResult {
          return (*static_cast<TCallable*>(target))(std::forward<TArgs>(args)...);
        }) {}
  explicit operator bool() const { return call_ != nullptr; }
  TResult operator()(TArgs... args) const { return call_(callable_, std::forward<TArgs>(args)...); }

 private:
  void* callable_ = nullptr;
  TResult (*call_)(void*, TArgs...) = nullptr;
};

// A cursor's flush after its change: which headers the change touched (they
// are written even when unchanged, so that other programs see it), and
// whether an exclusive table is written now rather than at its close.
struct TChangeFlush {
  bool Always = false;
  bool ClearCaches = false;
  bool DataChanged = false;
  bool IndexChanged = false;
  bool BlobChanged = false;
};

// What one RepairTable run does: check only and log, or repair what it
// finds after copying the files to their backup names; whether it adopts a
// BLOB chain whose ID is missing, rebuilds the indexes even when they look
// sound, and calls the cursor's repair progress and log events.
struct TRepairOptions {
  bool VerifyOnly = false;
  bool AdoptBlobIds = false;
  bool ForceIndexRebuild = false;
  bool Progress = false;
  bool Log = false;
};

// Where a positioned cursor stands (kept by navigation; reset at open).
// How far OptimizeFilterNode weighs a filter's use of the indexes.
struct TFilterCosting {
  // The records of each indexed range are counted.
  bool EstimateCounts = false;
  // A range too costly for its share of the records is not used.
  bool CostChecks = false;
};

// Which open BLOBs FreeAllBlobs lets go.
struct TFreeBlobsOptions {
  // Every one, also those still in use by an unposted change.
  bool All = false;
  // A remote cursor does not tell the server.
  bool NoRequest = false;
};

// How OptimizeTable copies the table.
struct TOptimizeOptions {
  // The old files are not kept as backups.
  bool NoBackup = false;
  // The server reports progress back (remote sessions).
  bool ProgressWanted = false;
};

// How SeekKey looks a key up.
struct TSeekOptions {
  // Off: only an equal key is found; on: the first key at or after it.
  bool Nearest = false;
  // The beginning and end flags stay as they were when the key is found.
  bool KeepFlags = false;
};

// What ModifyRecord does after the change is written.
struct TModifyOptions {
  // The record lock the edit took goes.
  bool ReleaseLock = false;
  // The cursor moves to where the changed record now sorts.
  bool Reposition = false;
};

// How OpenBlob takes its field.
struct TBlobOpenOptions {
  // The field numbers and record layout are the table's, not the cursor's
  // own field definitions.
  bool TableDescriptors = false;
  // Opened by the engine itself (an operation's own copy), not by a caller.
  bool Internal = false;
};

struct TCursorPosition {
  std::uint32_t RecordNumber = 0;
  std::uint32_t PhysicalRecordNo = 0;
  std::uint32_t CurrentPageNumber = 0;
  std::uint16_t CurrentEntry = 0;
  bool AtBeginning = false;
  bool AtEnd = false;
};

class TDataCursor : public TRecordCursor,
                    public TCursorSync,
                    public TRemoteCallbackTarget,
                    public TExpressionContext,
                    public TDirectoryCursor {
 public:
  // Event slots. The password event answers true to have the open look the
  // session's passwords up again (the handler may have added one).
  using TPasswordEvent = std::function<bool(TDataCursor& cursor)>;
  using TSteppedProgressEvent =
      std::function<void(TDataCursor& cursor, std::string_view Step, std::uint16_t PercentDone)>;
  using TLogEvent = std::function<void(TDataCursor& cursor, std::string_view LogMessage)>;
  using TProgressEvent = std::function<void(TDataCursor& cursor, std::uint16_t PercentDone)>;
  using TDataLostEvent =
      std::function<void(TDataCursor& cursor, std::uint8_t Cause, std::string_view ContextInfo,
                         bool& ContinueRestructure, bool& StopAsking)>;

  // Registers with the directory. A cursor of a remote session asks the
  // server for its handle unless `no_request` is set.
  explicit TDataCursor(TDataDirectory* directory, bool no_request = false);
  // Closes (discarding a temporary table) and lets the server free its
  // handle; failures while letting go are dropped.
  ~TDataCursor() override;
  TDataCursor(const TDataCursor&) = delete;
  TDataCursor& operator=(const TDataCursor&) = delete;

  // ---- Configuration (10031 while open, except SetResultTable) ----
  // Keeps the file-name part, without a ".DAT" extension.
  void SetTableName(std::string_view name);
  void SetExclusive(bool flag);
  void SetCloneOfExclusive(bool flag);
  void SetReadOnly(bool flag);
  void SetInMemory(bool flag);
  void SetTemporary(bool flag);
  void SetQuerySource(bool flag);
  void SetResultTable(bool flag) { open_mode_.ResultTable = flag; }
  // Set by table repair and restructuring while they open the table.
  void SetRepairing(bool flag) { repairing_ = flag; }
  void SetRestructuring(bool flag) { restructuring_ = flag; }
  // Only for a table with an auto-increment field.
  void SetSuppressAutoInc(bool flag);

  TDataDirectory* Directory() const { return directory_; }
  TDataTable* Table() const { return table_; }
  const std::string& TableName() const { return table_name_; }
  std::uint32_t RemoteHandle() const { return remote_handle_; }
  bool IsOpen() const { return open_; }
  bool Exclusive() const { return open_mode_.Exclusive; }
  bool CloneOfExclusive() const { return open_mode_.CloneOfExclusive; }
  bool ReadOnly() const { return read_only_; }
  bool ReadOnlyAttribute() const { return read_only_attribute_; }
  bool InMemory() const { return open_mode_.InMemory; }
  bool Temporary() const { return open_mode_.Temporary; }
  bool ResultTable() const { return open_mode_.ResultTable; }
  bool QuerySource() const { return open_mode_.QuerySource; }
  bool Repairing() const { return repairing_; }
  bool Restructuring() const { return restructuring_; }
  bool SuppressAutoInc() const { return suppress_auto_inc_; }

  // ---- Lifecycle ----
  // Opens onto the shared table; a failure leaves the cursor closed.
  void Open(bool no_request = false);
  void Close(bool discard_temporary = false);
  // A new open cursor on the same table, with this cursor's flags, field
  // definitions and active index, on this cursor's record.
  std::unique_ptr<TDataCursor> Clone();
  // Takes in what other programs changed and moves back to the record.
  void Refresh();

  // ---- Remote cursors (cursor_remote.cpp) ----
  // The cursor state that ends the replies to positioning requests: the
  // position record, the range record, the state word, the table's counters
  // (TDataTable::ReadRemoteCounters), the current key and the before-first
  // and after-last flags. A malformed state raises 15002 KURA_UNCOMPRESS and
  // leaves the cursor where it was.
  void ReadCursorState(TRemoteReply& reply);
  // A remote statement's cursor: its handle, table name and the exclusive,
  // in-memory, temporary, result-table and query-source flags.
  void ReadRemoteCursorInfo(TRemoteReply& reply);
  // Field definitions as a server sends them (with the expression trees of
  // calculated fields from servers of 30800 on), assigned to the cursor.
  void ReadRemoteFieldDefs(TRemoteReply& reply);
  // Whether the cursor's copy of its last reply, to request `code`, still
  // holds unread items (records sent ahead of the next read).
  bool HasBufferedReply(std::uint16_t code) const;
  // The cursor's copy of its last reply, and the header of the last request
  // it remembers (RemembersRequestHeader).
  TRemoteReply& RemoteReply() { return remote_reply_; }
  const TRemoteFrameHeader& LastRequestHeader() const { return last_request_header_; }

  // ---- Guards (raised with the database and table as context) ----
  void CheckClosed() const;     // 10031 when open
  void CheckExclusive() const;  // 10253 when shared
  void CheckWritable() const;   // 11013 when read-only

  // Active index 255, or 0 on a table without a primary index of its own.
  bool UsesRecordOrder() const;
  // Selects the index the key and page operations work on and loads its
  // copies (frees them for record order, 255); no range reset, locking or
  // repositioning.
  void SetActiveIndexNumber(std::uint8_t number);
  // Rebuilds the record-ID index and the active record count from the data
  // file (after the index file was found missing and created empty).
  void RebuildRecordIdIndex();
  // The record-ID key of a record: its deleted flag, then its record ID.
  void BuildRecordIdKey(const std::uint8_t* source, const std::uint8_t* record,
                        std::uint8_t* key) const;
  // Fills a record slot just allocated for an append and counts it.
  void FillAppendedRecord(TRecord& record, const std::uint8_t* buffer);
  // The same for the image of record `number` (`length` bytes), held
  // outside the cache (a bulk fill's, a run of appends').
  void FillAppendedImage(std::uint8_t* image, std::uint32_t number, std::uint16_t length,
                         const std::uint8_t* buffer);
  // The cursor shows the record it appended at `n` (its image of `length`
  // bytes).
  void ShowAppended(const std::uint8_t* image, std::uint16_t length, std::uint32_t n);

  // ---- Events ----
  void SetPasswordEvent(TPasswordEvent event) { password_event_ = std::move(event); }
  void SetRepairProgressEvent(TSteppedProgressEvent event) {
    repair_progress_event_ = std::move(event);
  }
  void SetRepairLogEvent(TLogEvent event) { repair_log_event_ = std::move(event); }
  void SetIndexProgressEvent(TProgressEvent event) { index_progress_event_ = std::move(event); }
  void SetOptimizeProgressEvent(TProgressEvent event) {
    optimize_progress_event_ = std::move(event);
  }
  void SetRestructureProgressEvent(TProgressEvent event) {
    restructure_progress_event_ = std::move(event);
  }
  void SetDataLostEvent(TDataLostEvent event) { data_lost_event_ = std::move(event); }
  void SetUpgradeProgressEvent(TSteppedProgressEvent event) {
    upgrade_progress_event_ = std::move(event);
  }
  void SetUpgradeLogEvent(TLogEvent event) { upgrade_log_event_ = std::move(event); }
  void SetCopyProgressEvent(TProgressEvent event) { copy_progress_event_ = std::move(event); }
  void SetImportProgressEvent(TProgressEvent event) { import_progress_event_ = std::move(event); }
  void SetExportProgressEvent(TProgressEvent event) { export_progress_event_ = std::move(event); }

  // Fire one slot each; nothing when the slot is empty.
  void DoStepProgress(std::string_view step, std::uint16_t percent);
  void DoLog(const std::string& message);
  void DoUpgradeProgress(std::string_view step, std::uint16_t percent);
  void DoUpgradeLog(std::string_view message);
  void DoIndexProgress(std::uint16_t percent);
  void DoCopyProgress(std::uint16_t percent);
  void DoOptimizeProgress(std::uint16_t percent);
  void DoRestructureProgress(std::uint16_t percent);
  void DoDataLost(std::uint8_t cause, std::string_view context, bool& continue_restructure,
                  bool& stop_asking);
  void DoImportProgress(std::uint16_t percent);
  void DoExportProgress(std::uint16_t percent);

  std::uint16_t GetProgressIncrement() const;
  std::int64_t GetServerEngineVersion() const;

  // ---- Field definitions (cursor_field_defs.cpp) ----
  // The cursor's own field count (a result table's may differ from the
  // table's, GetFieldCount).
  std::uint16_t GetCursorFieldCount() const { return field_count_; }
  std::uint16_t GetRecordBufferSize() const { return record_buffer_size_; }
  // Field n (from 1).
  const TCursorField& GetField(std::uint16_t n) const;
  const std::vector<TCursorField>& Fields() const { return fields_; }
  bool HasValidityChecks() const { return has_validity_checks_; }
  bool HasDefaults() const { return has_defaults_; }
  bool HasCalculatedFields() const { return has_calculated_fields_; }
  bool HasAutoIncField() const { return has_auto_inc_field_; }
  // Replaces the field copies (result tables, remote field lists, clones)
  // with at most `limit` of `fields`; invalid definitions raise and keep the
  // current copies.
  void AssignFieldDefs(std::span<const TCursorField> fields, std::uint16_t limit);
  // Places every calculated field after the record and fills every field's
  // origin.
  void SetFieldOrigins();
  // Fills every calculated field of a record buffer (record-buffer size
  // bytes) from its expression, evaluated against the record.
  void CalculateFields(std::uint8_t* record);
  // Sorts the table's records physically; needs exclusive use (10253) and
  // does nothing unless the cursor walks a table without a primary index of
  // its own in record order through index number 0.
  void SortRecords(const TSortRequest& request);

  // ---- Table properties (cursor_properties.cpp): from the shared table
  // while open, else from the data header as CheckTablePassword reads it
  // (10498 for an encrypted table whose password the session does not
  // hold and the password event does not give) ----
  std::uint32_t GetAutoIncCounter();
  std::uint16_t GetBlobBlockSize();
  std::uint16_t GetBlobDataSize();
  std::uint16_t GetLanguageId();
  std::uint16_t GetSortId();
  std::uint16_t GetUserMajorVersion();
  std::uint16_t GetUserMinorVersion();
  std::string GetTableDescription();
  bool GetTableEncrypted();
  std::string GetTablePassword();
  const TCharMap& CharacterMap() const { return char_map_; }

  // ---- Text-index parameters (loaded on first use, saved at close) ----
  const TLanguageStringList& GetStopWords();
  const TCharSet& GetSpaceChars();
  const TCharSet& GetIncludeChars();
  // All three, as the word maintenance and searches take them.
  const TTextIndexParams& GetTextIndexParams();
  // Without a list the stop words are cleared.
  void SetTextIndexParams(const TLanguageStringList* stop_words, const TCharSet& space_chars,
                          const TCharSet& include_chars);
  bool TextIndexParamsLoaded() const { return text_params_loaded_; }
  bool TextIndexParamsModified() const { return text_params_modified_; }

  // ---- B-tree path ----
  std::uint32_t GetPathEntry(std::uint8_t level) const;
  void SetPathEntry(std::uint8_t level, std::uint32_t page, std::uint32_t position);
  void PushPathLevel();
  // The level never drops below 1.
  void PopPathLevel();
  void ClearPath() { index_position_.IndexPath.Clear(); }
  void ClearPathLevel() { index_position_.IndexPath.Level = 1; }
  // The index side the index pages and B-tree descents work through.
  TIndexCursor& IndexPosition() { return index_position_; }
  TIndexPath& IndexPath() { return index_position_.IndexPath; }

  // ---- Record-buffer accessors ----
  static std::uint32_t GetRecordId(const std::uint8_t* record);
  static void SetRecordId(std::uint8_t* record, std::uint32_t id);
  static std::uint32_t GetRecordLink(const std::uint8_t* record);
  // The BLOB ID of a BLOB field's value (the second u32 after its null flag).
  static std::uint32_t GetBlobId(const std::uint8_t* record, const TFieldDescriptor& field);
  static void SetBlobId(std::uint8_t* record, const TFieldDescriptor& field, std::uint32_t id);

  // ---- What the files ask of the cursor ----
  bool BeginRead() override;
  std::uint32_t ReadAheadCount(std::uint32_t max, std::uint8_t direction) override;
  std::uint8_t GetActiveIndexNumber() const { return index_position_.ActiveIndexNumber; }
  int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::uint16_t length);
  TIndexCursor::TKeyOrder KeyOrder() const;
  std::uint32_t GetPhysicalRecordCount();
  TIndexFile* GetIndexFile();
  // Key descents of the active index (see TIndexCursor).
  bool FindExactKey(const std::uint8_t* key) { return index_position_.FindExactKey(key); }
  void InsertKey(const std::uint8_t* key, std::uint32_t number) {
    index_position_.InsertKey(key, number);
  }
  void RemoveKey(const std::uint8_t* key) { index_position_.RemoveKey(key); }
  bool KeyPointsToRecord(const std::uint8_t* key, std::uint32_t number) {
    return index_position_.KeyPointsToRecord(key, number);
  }
  bool VerifyIndexSubtree(std::uint32_t page_number, const std::uint8_t* expected_first_key,
                          std::uint32_t* key_count = nullptr) {
    return index_position_.VerifyIndexSubtree(page_number, expected_first_key, key_count);
  }
  TBlobFile* GetBlobFile();
  bool IsRemote() const;
  TBlobValueStore& BlobValues();
  std::string GetReplyParam();
  void AddRequestParam(const void* data, std::uint32_t count);

  // ---- Remote callbacks reach the event slots ----
  std::size_t RecordBufferSize() const override { return record_buffer_size_; }
  bool PasswordEvent() override;
  // The cursor's first callback filter (filter_remote.cpp).
  bool CallbackFilter(std::span<const std::uint8_t> record, std::uint32_t value) override;
  void StepProgress(std::string_view step, std::uint16_t percent) override {
    DoStepProgress(step, percent);
  }
  void Log(std::string_view line) override { DoLog(std::string(line)); }
  void IndexProgress(std::uint16_t percent) override { DoIndexProgress(percent); }
  void CopyProgress(std::uint16_t percent) override { DoCopyProgress(percent); }
  void OptimizeProgress(std::uint16_t percent) override { DoOptimizeProgress(percent); }
  void RestructureProgress(std::uint16_t percent) override { DoRestructureProgress(percent); }
  void DataLost(std::uint8_t cause, std::string_view context, bool& continue_work,
                bool& stop_asking) override {
    DoDataLost(cause, context, continue_work, stop_asking);
  }
  void UpgradeProgress(std::string_view step, std::uint16_t percent) override {
    DoUpgradeProgress(step, percent);
  }
  void UpgradeLog(std::string_view line) override { DoUpgradeLog(line); }
  void ImportProgress(std::uint16_t percent) override { DoImportProgress(percent); }
  void ExportProgress(std::uint16_t percent) override { DoExportProgress(percent); }

  // ---- The evaluator's questions (calculated fields) ----
  // The trees of calculated fields arrive bound to their columns.
  bool ResolveColumn(TExpToken& node) override;
  // The value of the table's field the node names by its number (as
  // ResolveColumn numbers them), read from the record: a BLOB whole, a
  // string up to its end (ValueSize is the text length + 1). A nested read
  // while one is under way reads nothing.
  void ReadColumnValue(const std::uint8_t* record, TExpToken& result) override;
  // The descriptor ReadColumnValue reads column n of a record by.
  const TFieldDescriptor& ColumnFieldDesc(std::uint16_t n) const;
  // The same for the cursor's own field n, which differs from the table's
  // when the cursor was given other fields (a live query result).
  void ReadCursorFieldValue(std::uint16_t n, const std::uint8_t* record, TExpToken& result);

  // ==== Field access and descriptors (cursor_fields.cpp) ====
  // Values of record buffers in their stored form; a string value is a
  // NUL-terminated text. GetField and PutField take the cursor's field
  // numbers (by field number while restructuring), the table variants the
  // table's positions. An absent value buffer reads only the null flag; an
  // absent value writes NULL.
  void GetField(std::uint16_t n, const std::uint8_t* record, bool& is_null, void* value);
  // A calculated field is written only when `force` is set. `blob_flag`
  // decides the null flag of a negative BLOB reference.
  void PutField(std::uint16_t n, std::uint8_t* record, const void* value, bool force = false,
                bool blob_flag = false);
  // PutField of values[i] into fields[i] for each i, in that order, with
  // the fields looked up once.
  void PutFields(std::uint8_t* record, std::span<const std::uint16_t> fields,
                 std::span<const void* const> values);
  // PutFields of values as other records store them: stored[i] points at
  // a field's null flag in its record (absent for NULL), and the value put
  // is the one behind it, NULL where the flag is clear. A value already in
  // the form this cursor's write gives it is copied as it is. Stops before
  // the first text that reaches the last byte its field keeps (the source's
  // own write may cut it first) and gives its index; fields.size() when
  // every value is written.
  std::size_t PutStoredFields(std::uint8_t* record, std::span<const std::uint16_t> fields,
                              std::span<const std::uint8_t* const> stored);
  // How PutStoredFields writes each of `fields`, worked out once for rows
  // written one after another while the cursor's fields stay as they are.
  struct TStoredFieldWrite {
    // The kinds from kText on are written by PutStoredFields itself.
    enum TKind : std::uint8_t { kByPutField, kSkipped, kByWrite, kText, kBoolean, kFixed };
    std::uint16_t Field = 0;
    std::uint16_t Offset = 0;
    std::uint16_t Size = 0;
    std::uint16_t Limit = 0;  // a text's longest kept length
    bool Text = false;
    TKind Kind = kByWrite;
  };
  std::vector<TStoredFieldWrite> PlanStoredFields(std::span<const std::uint16_t> fields) const;
  std::size_t PutStoredFields(std::uint8_t* record, std::span<const TStoredFieldWrite> plan,
                              std::span<const std::uint8_t* const> stored);
  void GetTableField(std::uint16_t n, const std::uint8_t* record, bool& is_null,
                     void* value) const;
  void PutTableField(std::uint16_t n, std::uint8_t* record, const void* value,
                     bool blob_flag = false);

  // Copies of descriptors; 9985 (with the number or name) where none.
  TFieldDescriptor GetFieldDesc(std::uint16_t n) const;
  TFieldDescriptor GetFieldDescByNumber(std::uint16_t n) const;
  TFieldDescriptor GetFieldDescById(std::uint16_t number) const;
  TFieldDescriptor GetCursorFieldDescByName(std::string_view name) const;
  // The table descriptor of the table field the named cursor field comes
  // from; false, with the cursor's descriptor in `desc`, for a field that
  // comes from none.
  bool GetFieldDescByName(std::string_view name, TFieldDescriptor& desc) const;
  TFieldDescriptor GetTableFieldDesc(std::uint16_t n) const;
  TFieldDescriptor GetTableFieldDescByNumber(std::uint16_t n) const;
  // With the field's position stored in the copy.
  TFieldDescriptor GetTableFieldDescById(std::uint16_t number) const;
  // False, and `desc` unchanged, when no table field has the name.
  bool GetTableFieldDescByName(std::string_view name, TFieldDescriptor& desc) const;
  // The position of the table field of that name (without case), 0 when none.
  std::uint16_t GetFieldNumber(std::string_view name) const;
  // Replaces the editable attributes of table field n.
  void PutTableFieldDesc(std::uint16_t n, const TFieldDescriptor& desc);
  // Slot 255 (record order) has an all-zero descriptor.
  TIndexDescriptor GetIndexDesc(std::uint8_t n) const;
  std::array<std::uint16_t, kMaxIndexKeyFields> GetIndexFieldNumbers(std::uint8_t n) const;
  // Data and index header values of the open table.
  std::uint16_t GetRecordSize() const;
  std::uint16_t GetFieldCount() const;
  std::uint16_t GetBlobFieldCount() const;
  bool HasNoPrimaryIndex() const;
  void SetNoPrimaryIndex(bool flag);
  void SetIndexCount(std::uint8_t n);
  void DiscardBuffers(TDiscardOptions options);
  // BLOB blocks that a BLOB of `size` bytes fills.
  std::uint32_t BlobBlockCount(std::uint32_t size);
  const std::uint8_t* GetCurrentRecordData() const;

  // ==== Bookmarks (cursor_bookmarks.cpp) ====
  // A bookmark is the current key of the active index, or the physical
  // record number in record order (BookmarkLength bytes).
  void GetBookmark(std::uint8_t* bookmark) const;
  // Whether the cursor stands on the bookmarked record (always true with
  // `keep_flags`); else it stands on the nearest record after it.
  bool SetToBookmark(const std::uint8_t* bookmark, bool keep_flags = false,
                     bool lock_held = false);
  int CompareBookmarks(const std::uint8_t* first, const std::uint8_t* second);
  // 0, or 8710 when this cursor has no record where the other stands.
  std::uint16_t SetToCursor(TDataCursor& other);
  // The read lock an SQL statement holds while it reads the table.
  void ReadLockTable();
  void ReadUnlockTable();

  // ==== Create, delete, rename and empty (cursor_table_create.cpp, cursor_table_files.cpp) ====
  // What CreateTable makes (its descriptors are checked and normalised in
  // place) and how the create goes.
  using TTableDefinition = TTableCreateDefinition;
  // Needs an exclusive (10253), writable (11013) cursor; leaves it closed.
  void CreateTable(TTableDefinition& definition);
  // Need a closed cursor (10031).
  void DeleteTable();
  void RenameTable(std::string_view new_name);
  // Needs an open, exclusive, writable cursor; leaves it before the first
  // record.
  void EmptyTable();
  // EmptyTable for a new query result, with its checks: while the records
  // then appended (without reposition) take at most `budget` bytes and are
  // only read in record order, they are kept in memory and the table's
  // files are not written (cursor_access_memory.h). A cursor that cannot
  // keep them (not a temporary result table, a remote one, BLOB or
  // calculated fields, filters, a range or an index in use) is emptied as
  // EmptyTable does and takes its records into the table.
  void EmptyForResult(std::size_t budget);
  // The records kept in memory written to the table, the cursor where it
  // stood; nothing when none are kept.
  void WriteKeptRecords();
  bool KeepsRecordsInMemory() const;
  // The table's data header (the open one's, else read from the file); an
  // encrypted table's password must be in the session (10498 when the
  // password event gives none). Of a header of another version only the
  // version byte is handed back.
  void CheckTablePassword(TDataHeaderImage& header);
  // The closed table's files moved to ".DBK", ".IBK" and ".BBK".
  void BackupTableFiles();
  // The open table's index file copied to ".IBK" and back.
  void BackupIndexFile();

  // ---- Verification and repair (cursor_table_repair.cpp, cursor_repair_work.cpp) ----
  // Checks the closed table's files against each other and, unless
  // `VerifyOnly`, repairs what it finds, one log line per finding; true
  // when the table was found sound. Needs an exclusive cursor (10253) and,
  // to repair, a writable one (11013). A repair first copies the three
  // files to their backup names, so that it can be undone.
  bool RepairTable(const TRepairOptions& options);
  // Binary search of the record IDs a repair has seen: true when present,
  // else where it is to be inserted.
  bool FindRecordID(std::uint32_t id, std::uint32_t& position) const;
  void VerifyTableHeaders(bool verify_only, bool& data_sound, bool& index_sound,
                          bool& blob_sound);
  // The quick header check of a table's first opener.
  void ValidateHeaders();
  // One record's BLOB chain; true without an open BLOB file.
  bool VerifyBlobChain(bool verify_only, std::uint32_t& first_block, bool adopt,
                       std::uint32_t record_number, std::uint32_t blob_id);
  void EmptyIndexFile();
  // The BLOB file's chain freeing; true, doing nothing, without an open
  // BLOB file.
  bool FreeBlobChain(std::uint32_t& first_block, bool adopt, std::uint32_t record_number,
                     std::uint32_t blob_id);
  bool FreeBlocksFrom(TBlock* block, bool adopt, std::uint32_t record_number,
                      std::uint32_t blob_id, std::uint32_t count);
  void RestoreIndexFile(TIndexRestoreOptions options);

  // ==== Restructuring (cursor_table_restructure.cpp, cursor_restructure_work.cpp) ====
  // A closed table's new definition. Field descriptors carry the ids of the
  // old fields they continue (a new id makes a new, empty field); index key
  // fields name field ids. Of `Table`, Overwrite is not read.
  struct TRestructureDefinition {
    TTableDefinition Table;
    // -1 keeps the table's counter.
    std::int32_t AutoIncStart = -1;
    bool NoBackup = false;
    // Sent only to a server; local work does not read them.
    bool ServerOnlyFlag1 = false;
    bool ServerOnlyFlag2 = false;
  };
  // Needs a closed (10031), exclusive (10253), writable (11013) cursor and
  // leaves it closed. Values that cannot be carried over go to the data-lost
  // event; without one, such a loss fails the call and leaves the table as
  // it was.
  void RestructureTable(TRestructureDefinition& definition);
  // Header values of the open table, written when it closes.
  void SetTableInfo(std::string_view password, std::string_view description,
                    std::uint16_t user_minor_version, std::uint16_t user_major_version,
                    std::uint32_t last_record_id);
  void SetIndexDescriptor(std::uint8_t slot, const TIndexDescriptor& descriptor);
  void SetIndexNameAndFields(std::uint8_t slot, const TIndexDescriptor& descriptor);

  // Position and range as navigation keeps them.
  const TCursorPosition& Position() const { return position_; }
  std::uint32_t RangeStart() const { return range_start_; }
  std::uint32_t RangeEnd() const { return range_end_; }
  bool RangeActive() const { return range_active_; }
  const std::uint8_t* RangeStartKey() const { return range_start_key_.get(); }
  const std::uint8_t* RangeEndKey() const { return range_end_key_.get(); }
  // Without a range: the whole index.
  void ClearRange();

  // ---- Keys and ranges of the active index (cursor_keys.cpp,
  // cursor_ranges.cpp). A key source is a ready key of the active index
  // when `key_buffer` is set, else a record buffer the key is built from.
  // In record order FindKey, SetRange and ResetRange do nothing. ----
  bool IndexExists(std::string_view name) const;
  // Exact on a unique index searched by its whole key, else by the leading
  // `field_count` fields (and `partial_length` characters of the next).
  bool FindKey(bool key_buffer, const std::uint8_t* source, std::int32_t field_count, bool nearest,
               std::uint8_t partial_length, std::uint8_t* record);
  // Both ends inclusive; a missing end is open.
  void SetRange(bool key_buffer, const std::uint8_t* start, std::int32_t start_count,
                const std::uint8_t* end, std::int32_t end_count);
  void ResetRange();
  std::uint16_t GetKeyLength() const;
  void BuildKeyFromRecord(const std::uint8_t* record, std::uint8_t* key) const;
  // A non-zero code is raised with the database, the table and the text.
  void CheckError(std::uint16_t code, std::string_view message) const;
  void CheckFieldError(std::uint16_t code, std::string_view field_name) const;
  // The key of the current entry (GetKeyLength bytes).
  const std::uint8_t* GetCurrentKey() const;
  bool KeyViolates(const std::uint8_t* key);
  // KeyViolates for the key the append inserts first: the descent is kept
  // for that insert (see TIndexCursor::FindKeyBeforeInsert).
  bool KeyViolatesBeforeInsert(const std::uint8_t* key);

  // ---- A run of appends (cursor_posting.cpp) ----
  // For a caller that rolls its transaction back whole when any append of
  // the run fails (a statement's own transaction): while the run is open,
  // its appends share one undo of the index trees and the data file, kept
  // from the run's start, instead of taking one each. A failure puts back
  // every append of the run up to the end of the run (EndAppendRun while the
  // exception unwinds), not only the one that failed, and the caller must
  // then roll the transaction back: records the run wrote out stay in the
  // file past the end its header gives until the rollback cuts them. The
  // run must end before a commit, a rollback, or anything else that may
  // change the table. False (and no run) unless the table is local, inside
  // its transaction, without BLOBs, and no run is open.
  bool BeginAppendRun();
  // Ends the run: kept as it is, or put back while an exception unwinds.
  void EndAppendRun() noexcept;
  bool InAppendRun() const { return append_run_ != nullptr; }

  // ---- A bulk fill (cursor_bulk_fill.cpp) ----
  // A table that this cursor alone has open, exclusively, and that holds no
  // record, can be filled in bulk: each AppendRecord then puts its record
  // after the last one and keeps its keys aside, without a key check, an
  // index insert, a reposition or a write, and the cursor shows the record
  // it appended. The indexes are built once, from the kept keys in order,
  // when the fill ends: at EndBulkFill, or before anything else reads or
  // changes the table through the cursor, or flushes the table (a
  // transaction's start among others). A key that a unique index holds
  // twice refuses the whole fill. A fill that fails, that is cancelled, or
  // whose cursor closes before it ends leaves the table empty. The files
  // take the fill as one change of the table: a program stopped before it
  // was written leaves the table empty on disk (its journal rolled back).
  // False, with nothing changed, when the table cannot be filled so
  // (shared, remote, not empty, in a transaction, with BLOB fields, a text
  // index, a filter or a range, shown in record order) or a fill is open.
  bool BeginBulkFill();
  // Builds the indexes and ends the fill; the cursor stands before the
  // first record. A failure empties the table and is raised.
  void EndBulkFill();
  // Ends the fill with the table emptied.
  void CancelBulkFill();
  bool InBulkFill() const { return bulk_fill_ != nullptr; }
  [[noreturn]] void RaiseKeyViolation() const;
  void ReplaceKey(const std::uint8_t* old_key, const std::uint8_t* new_key, std::uint32_t number);
  void ComputeRange();
  void StoreRangeStartKey(const std::uint8_t* key);
  void StoreRangeEndKey(const std::uint8_t* key);
  void MarkRangeActive();
  void RefreshAfterInsert(std::uint32_t r, const std::uint8_t* record);
  void RefreshAfterDelete(std::uint32_t r);
  std::uint32_t GetActiveRecordCount() const;
  void SetActiveRecordCount(std::uint32_t n);
  void IncActiveRecordCount();
  void DecActiveRecordCount();
  // The visible-records bitmap (always in use in record order).
  bool Filtering() const { return filters_.AnyActive() || UsesRecordOrder(); }
  const TRecordsBitmap& VisibleRecords() const { return filters_.Visible(); }
  std::uint32_t VisibleCount() const { return filters_.VisibleCount(); }

  // ---- Filters (filter.cpp; narrowed by index ranges in
  // filter_optimize.cpp and filter_ranges.cpp; the filters, their bitmaps and
  // the visible records are held by the filter set). A handle is the filter
  // itself; nullptr stands for every filter where the operation allows it.
  // The new filter is inactive. ----
  void AddFilter(const TFilterSource& source, TFilter*& handle,
                 const TFilterOptions& options = {});
  void DropFilter(TFilter* handle);
  void ActivateFilter(TFilter* handle);
  void DeactivateFilter(TFilter* handle);
  // The filter takes the tree; the old one is freed.
  void ReplaceFilterExpression(TFilter* handle, TExpToken* tree);
  const std::vector<std::unique_ptr<TFilter>>& Filters() const { return filters_.Filters(); }
  // Hooks of the range refresh after record changes and table changes.
  void FilterRecordChanged(std::uint32_t r, const std::uint8_t* record);
  void FilterRecordDeleted(std::uint32_t r);
  void RebuildFilters();
  void ComputeFilterRecords(TFilter& filter);
  void ComputeVisibleRecords();
  // The visible bit and count of one record whose bits alone have changed.
  bool VisibleRecordsKnownBeside(std::uint32_t r) const;
  void ComputeVisibleRecord(std::uint32_t r);
  void ActivateAllFilters();
  void DeactivateAllFilters();
  void FreeAllFilters();
  void UpdateFilteringState();
  // Gives the node and its sub-nodes their index levels and estimates; the
  // active index is the same afterwards.
  std::uint8_t OptimizeFilterNode(TExpToken* node, TFilterCosting costing);
  // Puts the cheapest condition of every AND chain from the root first.
  void OrderAndConditions(TExpToken* root);
  // While the bitmaps are being built no build starts again.
  bool BuildingFilters() const { return filters_.Building(); }
  // The parser of filter texts, made on the first text.
  const TExpressionParser* FilterParser() const { return filters_.Parser(); }
  const TRecordsBitmap& RangeRecords() const { return filters_.Range(); }
  const TRecordsBitmap& ActiveRecords() const { return filters_.Active(); }

  // ---- Position and record reading (cursor_navigation.cpp). Reads return
  // 8705 before the first, 8706 after the last and 8709 without a record;
  // buffers are record-buffer size. ----
  void SetToBegin();
  void SetToEnd();
  bool SetToRecNo(std::uint32_t n);
  std::uint16_t GetNextRecord(std::uint8_t* buffer);
  std::uint16_t GetPriorRecord(std::uint8_t* buffer);
  // With `lock`, `buffer` holds the record as the caller last saw it; a
  // record changed since raises 8708.
  std::uint16_t GetCurRecord(std::uint8_t* buffer, bool lock);
  std::uint16_t CloneCurRecord(std::uint8_t* buffer);
  // `count` records into consecutive slots of `block`.
  std::uint16_t ReadRecordBlock(std::uint32_t& count, std::uint8_t* block);
  // Every record the cursor shows, once, for a reader of the whole table
  // that needs no order (a sum): the cursor must have no range and no
  // active filter. Each record goes to `visit` in the cursor's record
  // layout (calculated fields computed), valid only during the call, which
  // must not change the table or move this cursor. A local cursor reads the
  // data file in runs of many records in the order the file keeps them,
  // under one read lock (cursor_scan.cpp); a remote one walks a clone of
  // itself. The cursor keeps its place.
  void ScanRecords(TFunctionRef<void(const std::uint8_t* record)> visit);
  std::uint32_t GetRecordNumber() const;
  std::uint32_t GetPhysicalRecordNumber() const;
  std::uint32_t GetRecordCount() const;
  void ClearPosition();
  void SeekFirst();
  void SeekLast();
  void MoveBy(std::int32_t n);
  bool SeekKey(const std::uint8_t* key, TSeekOptions options);
  void SeekRecordNumber(std::uint32_t n);
  void SetPhysicalPosition(std::int32_t n);
  void SnapToVisible();
  // Reads the current record into the cursor's image; with `read_ahead`,
  // the records that follow it in the direction of travel come with it.
  // False (the image cleared) when the cursor stands on no record, which a
  // change by another program noticed during the read can bring about.
  bool ReadCurrentRecord(std::uint8_t direction, bool read_ahead = true);
  void Resynchronise();
  void ClearRecordBuffer(std::uint8_t* buffer) const;
  // Locks record n (0: the current record) for this cursor; nothing for an
  // exclusive cursor or a table with the read-only attribute. A record
  // that a cursor of this program holds already raises 10258.
  void LockCurrentRecord(std::uint32_t n = 0);
  // Releases record n (0: the current record).
  void UnlockCurrentRecord(std::uint32_t n = 0, bool no_request = false);
  // The record this cursor holds locked, 0 when none.
  std::uint32_t LockedRecord() const { return locked_record_; }
  // Set by a modify that found the record changed by someone else (optimistic
  // locking); cleared only by CancelRecord.
  bool ChangedByOther() const { return changed_by_other_; }
  const std::uint8_t* CurrentRecord() const;

  // ---- Record editing (cursor_editing.cpp). Every update validates and
  // checks keys before its first change; locks are the table's write lock,
  // then the record lock, released in reverse order also on errors. ----
  void InitRecord(std::uint8_t* buffer);
  void AppendRecord(std::uint8_t* buffer, bool reposition);
  void ModifyRecord(std::uint8_t* buffer, TModifyOptions options);
  void DeleteRecord(std::uint8_t* buffer, bool reposition);
  void CancelRecord();
  void ValidateRecord(const std::uint8_t* buffer);
  // Whether `value` (the field's stored bytes) lies within the limit text:
  // not below a minimum, not above a maximum.
  bool CheckFieldLimit(std::string_view limit, bool minimum, const TFieldDescriptor& desc,
                       const std::uint8_t* value) const;
  void WriteLockTable();
  void WriteUnlockTable();
  void FlushChanges(const TChangeFlush& flush);

  // ---- BLOB fields through the record buffer (cursor_blobs.cpp). These
  // return an engine error code (0 on success) instead of raising, except
  // the posting steps. ----
  std::uint16_t OpenBlob(std::uint16_t field, std::uint8_t* record, std::uint8_t open_mode,
                         TBlobOpenOptions options, std::uint32_t& size, bool no_request = false);
  std::uint16_t FreeBlob(std::uint16_t field, std::uint8_t* record, bool table_descriptors,
                         bool server_flag = false);
  std::uint16_t GetBlob(std::uint16_t field, const std::uint8_t* record, std::uint32_t offset,
                        void* target, std::uint32_t length, std::uint32_t& count,
                        bool table_descriptors);
  std::uint16_t PutBlob(std::uint16_t field, std::uint8_t* record, std::uint32_t offset,
                        const void* source, std::uint32_t length, bool table_descriptors);
  std::uint16_t TruncateBlob(std::uint16_t field, std::uint8_t* record, std::uint32_t length,
                             bool table_descriptors);
  std::uint16_t GetBlobSize(std::uint16_t field, const std::uint8_t* record,
                            std::uint32_t& size, bool table_descriptors);
  // The reference as the open list holds it, or negated as a record buffer
  // holds it; false for 0.
  bool IsValidBlobHandle(std::int32_t reference) const;
  // Posting, in this order, when a record is appended, modified or deleted.
  void AssignBlobIDs(std::uint8_t* record, bool table_descriptors);
  bool SaveModifiedBlobs();
  void UpdateBlobFields(std::uint8_t* record, bool table_descriptors);
  void FreeAllBlobs(TFreeBlobsOptions options);
  void FreeRecordBlobs(std::uint8_t* record);
  void EmptyRecordBlobs(std::uint8_t* record);
  // The whole BLOB of `field` in `record` written into `target_field` of
  // `target_record`, a record buffer of `target`; a failing side is raised
  // with its table and field named.
  void CopyBlobTo(TDataCursor& target, std::uint16_t field, std::uint8_t* record,
                  std::uint16_t target_field, std::uint8_t* target_record, bool table_descriptors);
  // The open BLOBs, and the side the BLOB file asks its questions of.
  TCursorBlobHandles& BlobHandles() { return blobs_; }

  // ---- Adding, deleting and selecting indexes (cursor_indexes.cpp) ----
  // Both compute the descriptor's key field count and key size, define it
  // and build it from the stored records, with index progress; a build that
  // fails (9729 for a unique index over records sharing a key) removes the
  // index again and leaves the records as they were. The cursor ends before
  // the first record with the index it had.
  void AddPrimaryIndex(TIndexDescriptor& descriptor, bool progress_wanted);
  void AddSecondaryIndex(TIndexDescriptor& descriptor, bool progress_wanted);
  // The index whose name, trimmed, matches without case (10022 for none);
  // the cursor ends on the primary index, before the first record.
  void DeleteIndex(std::string_view name, bool remove);
  // The index's pages and descriptor; the active index stays.
  void DeleteIndexSlot(std::uint8_t slot, bool remove);
  std::uint8_t GetIndexCount() const;
  // Both clear the range and keep the cursor on its record.
  void SwitchToIndex(std::uint8_t number);
  void SetIndexName(std::string_view name);
  void LoadActiveIndexInfo();
  void FreeKeyFieldDescs();
  // Gives back every page of the tree below and including `page` to its
  // index's free chain (the active index's).
  void FreeIndexPages(std::uint32_t page);
  // ---- Table optimisation (table_optimize.cpp) ----
  // Rewrites the closed table (exclusive, writable) into fresh files: the
  // live records in the order of the named index (the primary index, or
  // record order, for the empty name; 10022 for an unknown one) with their
  // record IDs and the auto-increment counter, then takes its place (the
  // old files kept as backups unless `no_backup`). Optimize progress; the
  // cursor ends closed. A failure leaves the old table as it was, or, once
  // the new files are in place, the new one.
  void OptimizeTable(std::string_view index_name, TOptimizeOptions options);

  // What the cursor keeps of the active index while it is active.
  struct TActiveIndexInfo {
    std::string Name;
    std::uint16_t KeySize = 0;
    std::uint8_t KeyFieldCount = 0;
    bool Descending = false;
    bool CaseInsensitive = false;
    bool Unique = false;
    std::uint8_t Compression = 0;
    bool NoCounts = false;
    bool Temporary = false;
    std::array<std::uint8_t, kMaxIndexKeyFields> FieldDescending{};
    std::vector<TFieldDescriptor> KeyFields;
  };
  const TActiveIndexInfo& ActiveIndexInfo() const { return active_index_info_; }

  // ---- A record's words in the text index (cursor_text_words.cpp) ----
  void AddRecordTextWords(const std::uint8_t* record);
  bool UpdateRecordTextWords(const std::uint8_t* new_record, const std::uint8_t* old_record);
  void RemoveRecordTextWords(const std::uint8_t* record);
  void IndexRecordTextWords(std::uint8_t* record);
  bool CheckRecordTextWords(std::uint8_t* record);
  // One text of field `field` (a field number of the table). The key
  // operations work on the text index and leave the active index as it was.
  void SplitTextWords(std::string_view text, bool allow_wildcard, TLanguageStringList& words);
  void AddTextWords(std::uint16_t field, std::string_view text, std::uint32_t record_number,
                    std::uint32_t record_id);
  void RemoveTextWords(std::uint16_t field, std::string_view text, std::uint32_t record_id);
  bool UpdateTextWords(std::uint16_t field, std::string_view new_text,
                       std::uint32_t record_number, std::uint32_t record_id,
                       std::string_view old_text);
  bool TextWordsIndexed(std::uint16_t field, std::string_view text,
                        std::uint32_t record_number, std::uint32_t record_id);
  bool IsTextIndexField(std::uint16_t field) const;
  // TEXTSEARCH and TEXTOCCURS on a field's text under this table's words.
  bool TextSearch(std::uint16_t field, std::string_view search_text, std::string_view field_text);
  std::uint32_t TextOccurs(std::uint16_t field, std::string_view search_text,
                           std::string_view field_text);
  // The evaluator's way to both: 1 or 0 for TEXTSEARCH, the count for
  // TEXTOCCURS.
  std::int32_t TextSearch(const TExpToken& column, std::string_view search_text,
                          std::string_view column_text, bool count_occurrences) override;

 protected:
  // TCursorSync's hooks.
  void RememberBookmark() override;
  void RefreshRange() override;
  void ReturnToBookmark() override;

 private:
  TDataSession& Session() const;
  std::string DatabaseName() const;
  [[noreturn]] void RaiseCursorError(std::uint16_t code) const;
  void SetFlag(bool& flag, bool value);
  void GiveOpenSettingsTo(TDataCursor& clone) const;
  // Sends request `code` with `handle` (the directory's or this cursor's)
  // and what `add_params` adds, and raises the server's error.
  void SendRequest(std::uint16_t code, std::uint32_t handle,
                   const std::function<void(TRemoteRequest&)>& add_params = {});

  // Sends request `code` of this cursor: its handle, its current key and
  // position flags, then what `add_params` adds.
  void SendPositioned(std::uint16_t code,
                      const std::function<void(TRemoteRequest&)>& add_params = {});
  void AddCursorPosition(TRemoteRequest& request) const;

  // The directory's shared table of the cursor's name, opened for one more
  // user; the cursor is then marked open.
  void OpenSharedTable();
  // Open's steps after the cursor is marked open.
  void OpenLocal();
  // Whether this directory has the table open (or held by a transaction).
  bool TableOpenHere() const;
  // Names the table's file with that extension, in this directory.
  void PrepareTableFileHandler(TFileHandler& file, std::string_view extension) const;
  // Removes the table's index file (after a failed open that made it).
  void DeleteIndexFile() const;
  void CheckTablePassword();
  void AcquireOpenState();
  void ReleaseOpenState();

  // Index maintenance (cursor_indexes.cpp).
  void RequireOpen() const;
  // Counts the key fields of the descriptor and sums their key sizes; 10026
  // (with `label` as the index) above the key size limit.
  std::uint16_t MeasureKey(TIndexDescriptor& descriptor, std::string_view label) const;
  // Puts every live record's key into the index of `slot`; a failure
  // removes the index again.
  void BuildIndex(std::uint8_t slot);
  // Every record slot of the data file in turn, deleted ones included.
  void ForEachPhysicalRecord(
      const std::function<void(const TRecord& record, std::uint32_t number)>& visit);
  void DropIndexPages(std::uint8_t slot);
  void FreeIndexPagesBelow(std::uint32_t page, int level);
  // Clears the range and selects the index, on the same record.
  void ReorderOn(std::uint8_t number);

  // The work of one OptimizeTable call on a local cursor.
  friend class TTableOptimize;

  // Field copies (cursor_field_defs.cpp).
  void CopyFieldDescriptors();
  void FreeFieldDescriptors();
  void SetOrigin(TCursorField& field) const;
  // Places the calculated fields after the table's record (9477 when the
  // buffer would pass 65535 bytes, before anything changes).
  void LayOutCalculatedFields(std::vector<TCursorField>& fields);
  void DeriveFieldFlags(const TFieldDescriptor& desc);
  // Stores an evaluated value (NULL when the node is) into a field of the
  // record buffer.
  void ReadFieldValueInto(const TFieldDescriptor& field, const std::uint8_t* record, TExpToken& result);
  void StoreFieldValue(std::uint8_t* record, const TFieldDescriptor& field,
                       const TExpToken& value);

  // Text-index parameters (cursor_properties.cpp).
  void LoadTextIndexParams();
  void SaveTextIndexParams();
  void ResetTextIndexParams();

  // The data header of the closed table, as CheckTablePassword reads it.
  TDataFileHeader ReadClosedHeader();

  // The work of one RestructureTable call (cursor_restructure_work.h).
  friend class TRestructureWork;

  // ---- The side that reaches the table (cursor_access.h) ----
  friend class TLocalCursorAccess;
  friend class TRemoteCursorAccess;
  friend class TMemoryResultAccess;
  friend void CancelRecordHere(TDataCursor& cursor);
  // Takes the side for the session's kind, unless the cursor has it.
  void ChooseAccess();
  std::unique_ptr<TCursorAccess> access_;
  // The memory side access_ is, once a result has been kept in memory.
  TMemoryResultAccess* kept_result_ = nullptr;

  TDataDirectory* directory_;
  TDataTable* table_ = nullptr;
  std::uint32_t remote_handle_ = 0;
  std::string table_name_;
  bool open_ = false;
  TOpenMode open_mode_;
  bool read_only_ = false;
  bool read_only_attribute_ = false;
  bool repairing_ = false;
  bool restructuring_ = false;
  bool suppress_auto_inc_ = false;

  TPasswordEvent password_event_;
  TSteppedProgressEvent repair_progress_event_;
  TLogEvent repair_log_event_;
  TProgressEvent index_progress_event_;
  TProgressEvent optimize_progress_event_;
  TProgressEvent restructure_progress_event_;
  TDataLostEvent data_lost_event_;
  TSteppedProgressEvent upgrade_progress_event_;
  TLogEvent upgrade_log_event_;
  TProgressEvent copy_progress_event_;
  TProgressEvent import_progress_event_;
  TProgressEvent export_progress_event_;

  std::uint16_t language_id_ = 0;
  std::uint16_t sort_id_ = 0;
  TCharMap char_map_{};
  std::uint16_t field_count_ = 0;
  std::uint16_t record_buffer_size_ = 0;
  bool has_validity_checks_ = false;
  bool has_defaults_ = false;
  bool has_calculated_fields_ = false;
  bool has_auto_inc_field_ = false;
  bool calculating_ = false;
  std::vector<TCursorField> fields_;

  TActiveIndexInfo active_index_info_;
  // The slot active_index_info_ was loaded for (kRecordOrderIndex: none).
  std::uint8_t active_info_slot_ = kRecordOrderIndex;
  std::unique_ptr<std::uint8_t[]> range_start_key_;
  std::unique_ptr<std::uint8_t[]> range_end_key_;
  std::uint32_t range_start_ = 1;
  std::uint32_t range_end_ = 0;
  bool range_active_ = false;
  TCursorPosition position_;
  TCursorPosition bookmark_;
  std::unique_ptr<TRecord> current_record_;
  std::unique_ptr<TPage> current_page_;

  // Field access, bookmarks and table files (cursor_fields.cpp,
  // cursor_bookmarks.cpp, table_files.cpp).
  const TFieldDescriptor& CursorFieldDesc(std::uint16_t n) const;
  [[noreturn]] void RaiseFieldError(std::uint16_t code, std::string_view field) const;
  void WriteFieldValue(const TFieldDescriptor& field, std::uint8_t* record, const void* value,
                       bool blob_flag) const;
  // 4 in record order, else the active index's key size.
  std::uint16_t BookmarkLength() const;
  // Refuses a name no table file can have (11010), before any file is
  // touched.
  void CheckTableFileName(std::string_view name) const;
  // Asks the password event until the session holds the password (10498
  // when the event gives none).
  void RequireTablePassword(const std::string& password);

  // ---- Keys, ranges and navigation ----
  struct TLeafWalk;
  enum class TStepResult : std::uint8_t { Ok, FailedStill, FailedMoved };
  using TEntryChooser =
      TFunctionRef<void(const TPage& page, std::uint32_t& pos, std::uint32_t& running)>;
  // From the root to a leaf, choosing the entry at each level and counting
  // the keys before it; false without a root page.
  bool DescendWith(TLeafWalk& walk, TEntryChooser choose);
  // Whole-key or leading-part form of a search or range key: pads after the
  // leading part and returns its length (0 when the key is used whole).
  std::uint16_t PadSearchKey(std::uint8_t* key, std::int32_t count, std::uint8_t partial_length,
                             bool high) const;
  void MakeSourceKey(bool key_buffer, const std::uint8_t* source, std::uint8_t* key) const;
  bool RangeKeyBelowStart(const std::uint8_t* key);
  bool RangeKeyAboveEnd(const std::uint8_t* key);
  // The descents: false without a root page.
  bool DescendFirst(TLeafWalk& walk);
  bool DescendLast(TLeafWalk& walk);
  bool StepEntry(TLeafWalk& walk, bool forward);
  // One step to the next visible entry inside the range.
  TStepResult StepVisible(TLeafWalk& walk, bool forward);
  bool EntryVisible(const TLeafWalk& walk) const;
  // After a failed step: back onto the last visible record inside the
  // range; false when there is none.
  bool StepBackAfterFailure(TLeafWalk& walk, TStepResult step, bool forward);
  bool LoadCurrentPage(TLeafWalk& walk);
  void StorePosition(const TLeafWalk& walk);
  // SeekFirst (or SeekLast) in index order.
  void SeekEndPass(bool first);
  void MoveByPass(std::int32_t n);
  bool SeekKeyPass(const std::uint8_t* key, bool nearest);
  void SeekRecordNumberPass(std::uint32_t n);
  void ComputeRangePass();
  // To the first (last) key not before the range start (not after its
  // end); false when there is none.
  bool DescendToRangeEnd(TLeafWalk& walk, bool first);
  // To the first key not below `key` (the last not above it); false when
  // there is none.
  bool DescendToBound(TLeafWalk& walk, const std::uint8_t* key, bool first);

  // ---- Filters ----
  friend class TFilter;
  struct TRangeKeys;
  TExpToken* CompileFilterText(const char* text, bool partial_match, bool case_insensitive);
  [[noreturn]] void RaiseFilterError(std::uint16_t code, std::string_view message = {}) const;
  std::size_t FilterSlot(const TFilter* handle) const;
  // Switching, dropping and replacing end here: the visible records and
  // the position are brought up to date under the read synchronisation.
  void ChangeFilters(const std::function<void()>& step);
  // The one filter (nullptr: every filter) switched, and the filtering
  // state with it.
  void SetFiltersActive(TFilter* handle, bool active);
  void ComputeFilterRecordsPass(TFilter& filter);
  // The cursor's own bitmaps; false for a table without records.
  bool BuildCursorRecordsPass();
  // The one road of filter operations to the database server
  // (filter_remote.cpp).
  void SendFilterRequest(TFilterRequest request, TFilter* filter);
  bool SelectIndexForField(std::uint16_t field, bool case_insensitive, bool any_case);
  std::int32_t EstimateKeyCount(std::uint8_t op, std::uint16_t field, std::uint32_t match_length,
                                const TExpToken* constant);
  bool BuildRangeKeys(std::uint8_t op, std::uint16_t field, const TExpToken* constant,
                      const TExpToken* high_constant, std::uint32_t match_length,
                      TRangeKeys& keys) const;
  void FillLowKey(std::uint8_t* key) const;
  void FillHighKey(std::uint8_t* key) const;
  bool IncrementKey(std::uint8_t* key, std::size_t from, std::size_t count) const;
  bool DecrementKey(std::uint8_t* key, std::size_t from, std::size_t count) const;
  void PadKeyLow(std::uint8_t* key, std::size_t from) const;
  void PadKeyHigh(std::uint8_t* key, std::size_t from) const;
  // Key bytes from `from` on to the lowest (highest) values, characters of
  // the collation order in string key fields of a locale index.
  void FillKeyBytes(std::uint8_t* key, std::size_t from, bool highest) const;
  bool KeyUsesCollation() const;
  // One value up or down over `count` bytes; false past the end of values.
  bool StepKey(std::uint8_t* key, std::size_t from, std::size_t count, bool up) const;
  bool IsTextField(std::uint16_t field) const;
  // Whether the constant's key says exactly what the comparison means for
  // the field (its type, a text that fits).
  bool ConstantFitsKey(const TExpToken& constant, std::uint16_t field_number) const;
  void EncodeConstantKey(const TExpToken& constant, std::uint16_t field_number,
                         std::uint8_t* key) const;
  std::int32_t CountKeysInRange(const std::uint8_t* low, const std::uint8_t* high);
  void CollectRangeRecords(const std::uint8_t* low, const std::uint8_t* high,
                           TRecordsBitmap& bitmap);
  void CollectOutsideRange(const std::uint8_t* low, const std::uint8_t* high,
                           TRecordsBitmap& bitmap);
  void BuildRangeRecords();
  void BuildActiveRecords();
  // Reads record r for a test; throws the restart when the read found the
  // table changed.
  bool TestStoredRecord(TFilter& filter, const TExpToken* node, std::uint32_t r,
                        bool keep_deleted);
  std::uint16_t EndOfDataResult(std::uint16_t code, std::uint8_t* buffer) const;
  // The local side of ScanRecords, inside its read frame.
  void ScanTableRecords(TFunctionRef<void(const std::uint8_t* record)> visit);
  // GetNextRecord (GetPriorRecord) inside an operation already under way.
  std::uint16_t ReadNeighbour(bool forward, std::uint8_t* buffer);
  void CopyCurrentRecord(std::uint8_t* buffer) const;
  // Moves back to what RememberBookmark kept: the entry with the kept key
  // (or the next one) in index order, the kept record or its nearest
  // visible neighbour in record order, with the kept flags.
  void MoveToSavedBookmark();
  // The key a posting cursor stays at without reposition, and the move back
  // onto it after the update.
  struct TStayKey {
    std::array<std::uint8_t, kCursorKeyBufferSize> Bytes;
    std::uint16_t Length = 0;  // 0: the cursor is not moved back
  };
  TStayKey KeyToStayOn(bool reposition) const;
  void StayOnKey(const TStayKey& key);
  // After an update without reposition: before first (after last) kept, on
  // the first (last) record shown as it is now; in record order the record
  // number of a shown record counted again from the records shown.
  void KeepPlaceWithoutReposition();
  // After a search with kept flags: before first (after last) stays so only
  // while the record is still the first (last) visible one.
  void KeepFlags(bool at_beginning, bool at_end);

  bool computing_range_ = false;
  // The filters, their bitmaps and the visible records.
  TCursorFilterSet filters_;
  TCursorIndexPosition index_position_{*this};
  std::vector<std::uint8_t> bookmark_key_;
  // The index whose key bookmark_key_ is.
  std::uint8_t bookmark_index_ = kRecordOrderIndex;

  TTextIndexParams text_params_;
  bool text_params_loaded_ = false;
  bool text_params_modified_ = false;

  // ---- Open BLOBs (cursor_blobs.cpp) ----
  friend class TCursorBlobHandles;
  using TOpenBlob = TCursorBlobHandles::TOpenBlob;
  TFieldDescriptor BlobFieldDesc(std::uint16_t field, bool table_descriptors) const;
  TBlobBuffer* FindOpenBlob(std::int32_t reference) const;
  // The open BLOB whose reference the field of the record buffer holds; 0,
  // or the code of the checks every operation but OpenBlob makes.
  std::uint16_t RecordBlob(std::uint16_t field, const std::uint8_t* record,
                           bool table_descriptors, TBlobBuffer*& blob,
                           TFieldDescriptor& desc) const;
  // OpenBlob inside an operation that has synchronised already.
  std::uint16_t OpenBlobInOperation(std::uint16_t field, std::uint8_t* record,
                                    std::uint8_t open_mode, TBlobOpenOptions options,
                                    std::uint32_t& size);
  // CloneCurRecord's copy of a BLOB field of `source` into a BLOB of its own
  // in `target`.
  void CloneBlobField(std::uint16_t field, const std::uint8_t* source, std::uint8_t* target);
  // Visits the stored text of each text-indexed field of a record (a memo
  // opened for the visit) until `visit` returns false; whether it never did.
  bool ForEachStoredText(
      std::uint8_t* record,
      const std::function<bool(std::uint16_t field, std::string_view text)>& visit);
  // The changed open BLOB the record buffer's field refers to (none when
  // it refers to none, or to an unchanged one): the memo text a post gives
  // the text index.
  const TBlobBuffer* ModifiedBlobOf(const std::uint8_t* record,
                                    const TFieldDescriptor& desc) const;
  TCursorBlobHandles blobs_{*this};
  // Servers before 31100 do a remote cursor's BLOB operations themselves:
  // each is one request (its code, the field, the record buffer, what `add`
  // adds, the table-descriptors flag) whose reply starts with the
  // operation's result code.
  bool ServerDoesBlobs() const;
  std::uint16_t ForwardBlobOperation(std::uint16_t code, std::uint16_t field,
                                     const std::uint8_t* record, bool table_descriptors,
                                     const std::function<void(TRemoteRequest&)>& add = {});
  // The record buffer as the server changed it.
  void ReadForwardedRecord(std::uint8_t* record, bool table_descriptors);
  // ForwardBlobOperation for an operation whose reply gives the record
  // buffer back changed.
  std::uint16_t ForwardBlobChange(std::uint16_t code, std::uint16_t field, std::uint8_t* record,
                                  bool table_descriptors,
                                  const std::function<void(TRemoteRequest&)>& add);
  std::size_t BlobRecordSize(bool table_descriptors) const;

  // What a verification or repair has seen so far: the record IDs, sorted,
  // and the BLOB blocks already taken by a record's chain (a chain that
  // runs into one of them is cross-linked).
  friend class TTableRepair;
  std::vector<std::uint32_t> repair_record_ids_;
  std::unordered_set<std::uint32_t> repair_blob_blocks_;

  // Remote cursors: the last reply and the request it answered, the header
  // of the last remembered request, and what the server last reported of
  // the position besides TCursorPosition.
  TRemoteReply remote_reply_;
  std::uint16_t remote_reply_code_ = 0;
  TRemoteFrameHeader last_request_header_;
  std::array<std::uint8_t, kCursorKeyBufferSize> remote_key_{};
  std::uint32_t remote_record_count_ = 0;

  // Record editing (cursor_editing.cpp, cursor_posting.cpp).
  std::uint32_t locked_record_ = 0;
  bool changed_by_other_ = false;
  // Set while an update works through the indexes under the write lock:
  // nobody else can change the table then, and the active index is not the
  // one the cursor's position belongs to, so the files ask for no change
  // detection.
  bool posting_ = false;
  // The undo an open run of appends shares (BeginAppendRun).
  struct TAppendRun;
  struct TAppendRunEnd {
    void operator()(TAppendRun* run) const noexcept;
  };
  std::unique_ptr<TAppendRun, TAppendRunEnd> append_run_;
  // The keys an open bulk fill keeps aside, per index (BeginBulkFill).
  class TBulkFillKeys;
  struct TBulkFill;
  struct TBulkFillEnd {
    void operator()(TBulkFill* fill) const noexcept;
  };
  std::unique_ptr<TBulkFill, TBulkFillEnd> bulk_fill_;
  // AppendRecord while a fill is open; a failure cancels the fill.
  void AppendToBulkFill(std::uint8_t* buffer);
  // The index of `slot` built from the fill's keys, into its empty tree,
  // sorted in the fill's one sort buffer.
  void BuildFilledIndex(const TBulkFillKeys& keys, TKeySortBuffer& buffer);
  // The fill ended (when one is open) before the cursor reads or changes
  // the table otherwise.
  void BeforeRead() override;
  // The indexes every update keeps: the primary one unless the table has
  // none of its own, then the secondary ones.
  struct TKeptIndexes {
    std::array<std::uint8_t, kMaxSecondaryIndexes + 1> Slots{};
    std::uint8_t Count = 0;
    const std::uint8_t* begin() const { return Slots.data(); }
    const std::uint8_t* end() const { return Slots.data() + Count; }
  };
  TKeptIndexes KeptIndexes() const;
  // The keys a record has in each kept index, built once for an update's
  // checks and used again by its change; the cursor keeps its sets, so that
  // an update allocates nothing for them.
  struct TKeptKeys {
    TKeptIndexes Indexes;
    std::array<std::size_t, kMaxSecondaryIndexes + 1> Offsets{};
    std::vector<std::uint8_t> Bytes;  // the keys one after another
    std::uint8_t* Key(std::size_t i) { return Bytes.data() + Offsets[i]; }
    const std::uint8_t* Key(std::size_t i) const { return Bytes.data() + Offsets[i]; }
  };
  TKeptKeys kept_keys_;
  TKeptKeys kept_old_keys_;  // a modify's keys of the record as it is
  void BuildKeptKeys(const std::uint8_t* record, TKeptKeys& keys);
  // A modify's keys: those `buffer` would have (kept_keys_) and those
  // CurrentRecord has (kept_old_keys_).
  void BuildKeyChanges(const std::uint8_t* buffer);
  // Points the key and page operations at `slot` for a step of an update,
  // leaving the copies of the index the cursor shows loaded: the steps work
  // through every index, and the frame makes the shown one active again
  // (ShowIndexSlot).
  void UseIndexSlot(std::uint8_t slot) { index_position_.ActiveIndexNumber = slot; }
  // `slot` active again after an update's steps; its copies are loaded
  // again only when a step loaded another index's.
  void ShowIndexSlot(std::uint8_t slot);
  // For each kept index (and the record-ID index when record IDs are
  // given): makes it active and hands `visit` the key `buffer` would have
  // and the key CurrentRecord has there, as BuildKeyChanges built them.
  void ForEachKeyChange(
      const std::uint8_t* buffer,
      TPostingStep<void(const std::uint8_t* new_key, const std::uint8_t* old_key)> visit);
  bool SkipsKeyChecks() const { return open_mode_.ResultTable && !open_mode_.QuerySource; }
  // The number of the record CurrentRecord shows; 8709 when none.
  std::uint32_t EditedRecordNumber() const;
  // What append, modify and delete do differently inside the one posting
  // frame (PostUpdate), which takes the write lock, keeps the first error,
  // puts the cursor back after a failed change, brings its view up to date
  // after a stored one and lets go of the locks.
  struct TPostingSteps {
    // Under the write lock, before any change: the checks and the record
    // lock. Sets the record number as soon as it is known and `locked` when
    // the frame is to release the record lock at the end, so that a check
    // failing after the lock was taken still lets go of the right record.
    TPostingStep<void(std::uint32_t& n, bool& locked)> Check;
    // The change itself (PostAppend, PostModify, PostDelete), which puts
    // the table back by itself when it fails.
    TPostingStep<void(std::uint32_t n)> Change;
    // After a failed change, before CurrentRecord is read again: the cursor
    // back where it stood (none: it stands where it was).
    TPostingStep<void()> Restore;
    // After the change is stored, before the view catches up (may be none).
    TPostingStep<void(std::uint32_t n)> Stored;
    bool Deleted = false;
    // A modify lets go of its record lock before the view catches up, an
    // append or a delete after.
    bool UnlockBeforeShowing = false;
    // Set by a modify's Change: whether it changed a key of any index or the
    // record's text words. None (an append, a delete): they changed.
    const bool* IndexChanged = nullptr;
  };
  void PostUpdate(const TPostingSteps& steps, bool reposition);
  // The steps of the updates between their checks and their clean-up;
  // they return whether a BLOB was written.
  // PostAppend takes the keys the checks built from `buffer`.
  bool PostAppend(std::uint8_t* buffer, std::uint32_t n, const TKeptKeys& keys);
  // PostAppend under the data file's undo that covers it (the append's
  // own, or its run's).
  bool PostAppendUndone(std::uint8_t* buffer, std::uint32_t n, const TKeptKeys& keys,
                        TRecordUndo& records);
  bool PostModify(const std::uint8_t* buffer, std::uint32_t n, bool& index_changed);
  bool PostDelete(std::uint32_t n);
  // After an update failed and was undone in memory: the undone images
  // written back over whatever part of the update reached the files.
  void RewriteAfterFailedPost();
  // CurrentRecord read again after a failed update; raises nothing.
  void ShowRecordAgain();
  // After a stored update: the range and the filters brought up to date,
  // and with reposition the cursor on the changed record, without it back on
  // `stay_key` (KeyToStayOn); with `place_holds` (a modify that changed no
  // index) it stays where it is. Raises nothing.
  void ShowAfterPost(std::uint32_t n, bool deleted, bool reposition, const TStayKey& stay_key, bool place_holds);
};

}  // namespace kura
