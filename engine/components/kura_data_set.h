#pragma once
// The dataset over an engine cursor: the platform's record-buffer protocol
// turned into cursor calls, the engine's field descriptors as field
// definitions, filters as engine filters, and the key buffers through which
// the table component searches by key and sets ranges. TKuraDBDataSet adds
// the database and session it reaches its table through, by name.
//
// A record buffer holds the physical record as the cursor reads it, the
// calculated-field area, the record information (record number and
// bookmark flag) and the bookmark (the active index's key, or the record
// number in record order).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/components/stored_field.h"
#include "engine/foundation/first_error.h"
#include "engine/storage/cursor/data_cursor.h"
#include "platform/data/component.h"
#include "platform/data/data_set.h"

namespace kura {

class TKuraBlobStream;
class TKuraDatabase;
class TKuraDataSet;
class TKuraSession;

using TProgressEvent = std::function<void(TKuraDataSet& sender, std::uint16_t PercentDone)>;

// The field type, and the definition's size, of an engine field type;
// false for the types that get no field definition.
bool FieldTypeOfEngineType(std::uint8_t type, std::uint8_t sub_type, std::uint8_t size,
                           std::uint8_t decimals, platform::TFieldType& field_type,
                           int& def_size);
// The engine type of a field type (0 for the types the engine has none of).
std::uint8_t EngineTypeOfFieldType(platform::TFieldType field_type);

// Adds the definition of an engine field (descriptor at `position`, from
// 1) under its name, or "name_1", "name_2", ... while the name is taken;
// false for a type that gets no definition.
bool AddFieldDefOfDescriptor(platform::TFieldDefs& defs, const TFieldDescriptor& desc,
                             std::uint16_t position);

// The six key buffers.
enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd, kiSave };

class TKuraDataSet : public platform::TDataSet, public platform::TComponent {
 public:
  explicit TKuraDataSet(platform::TComponent* owner = nullptr);
  ~TKuraDataSet() override;

  // Texts of descriptors as labels; new records as copies of the current.
  bool AutoDisplayLabels = false;
  bool CopyOnAppend = false;
  TProgressEvent OnImportProgress;
  TProgressEvent OnExportProgress;

  // The cursor; nullptr while closed.
  TDataCursor* Handle() const { return cursor_; }

  bool GetFieldData(platform::TField& field, void* buffer) override;
  void SetFieldData(platform::TField& field, const void* buffer) override;
  std::unique_ptr<platform::TStream> CreateBlobStream(platform::TField& field,
                                                      platform::TBlobStreamMode mode) override;
  int GetBlobFieldData(int field_no, platform::TBytes& buffer) override;
  void CloseBlob(platform::TField& field) override;
  bool BookmarkValid(const platform::TBookmark& bookmark) override;
  int CompareBookmarks(const platform::TBookmark* a, const platform::TBookmark* b) override;
  int GetRecNo() override;
  void SetRecNo(int value) override;
  bool IsSequenced() override;
  bool GetIsIndexField(const platform::TField& field) override;
  bool GetCurrentRecord(platform::TRecordBuffer buffer) override;
  void SetStateFieldValue(platform::TDataSetState state, platform::TField& field,
                          const platform::TVariant& value) override;
  int Translate(const char* source, char* dest, bool to_oem) override;
  void Post() override;
  void Cancel() override;

  void SetFilterText(const platform::Cp932String& text) override;
  void SetFilterOptions(unsigned options) override;
  void SetOnFilterRecord(platform::TFilterRecordEvent event) override;
  void SetFiltered(bool filtered) override;
  bool Locate(std::string_view key_fields, const platform::TVariant& key_values,
              unsigned options) override;
  platform::TVariant Lookup(std::string_view key_fields, const platform::TVariant& key_values,
                            std::string_view result_fields) override;

  // ---- Whole records from another dataset ----
  // Whether `source`'s records can be taken whole into this dataset's: both
  // open, the same fields in the same order with the same types and sizes,
  // none of them a BLOB, BCD, auto-increment or calculated field.
  bool RecordsAlike(const TKuraDataSet& source) const;
  // In dsInsert or dsEdit: every field takes the value of `source`'s field
  // at its position in `source`'s current record, stored exactly as a
  // field-by-field copy would store it. False, with some fields perhaps
  // taken, when the records are not alike, `source` has no current record,
  // or a value is not one a field write takes: the caller then copies the
  // fields one by one.
  bool CopyRecordFrom(TKuraDataSet& source);

  // ---- Rows appended whole during a bulk fill ----
  // A fill of hundreds of thousands of rows pays, per row, for Append and
  // Post: state changes, events, a resync, the required-field walk of the
  // dataset. A fill row is one record buffer of its own that the fields
  // read and write instead, in browse state, without events; each row is
  // appended as it stands. Between BeginFillRow and EndFillRow nothing else
  // is done with the dataset, and no event fires (after-events included).
  // False, and nothing changed, unless the table is in a bulk fill, in
  // browse state, with no handler that shapes or refuses a new row
  // (BeforeInsert, OnNewRecord, BeforePost, CopyOnAppend).
  bool BeginFillRow();
  // The fields read the dataset's records again; a row not appended goes.
  void EndFillRow() noexcept;
  bool InFillRow() const { return fill_row_active_; }
  // Empties the fill row, as Append empties a new record.
  void ClearFillRow();
  // The fill row takes `source`'s current record, stored exactly as
  // CopyRecordFrom stores it; false, as there, when it cannot (the caller
  // then copies the fields one by one).
  bool CopyFillRowFrom(TKuraDataSet& source);
  // Appends the fill row to the bulk fill, checked as a post checks it;
  // the row keeps its values.
  void AppendFillRow();

  // ---- Keys, ranges and the index, for the table component ----
  // Makes the named index (empty: primary) the active one; a failure
  // closes the dataset.
  void SwitchToIndex(const std::string& index_name);
  // The values into the key buffer of that kind, in key-field order.
  void SetKeyBuffer(TKeyIndex kind, const std::vector<platform::TVariant>& values);
  // The master fields' values into the range start, copied to the end.
  void SetKeyFields(const std::vector<platform::TField*>& master_fields);
  // Ends the set-key state: keeps the edited key, or restores the saved one.
  void PostKeyBuffer(bool commit);
  // Starts editing the key buffer of that kind in dsSetKey.
  void EditKeyBuffer(TKeyIndex kind);
  // False when the range is the one in force already.
  bool ApplyRange();
  // False when no range was in force.
  bool CancelRange();
  // The field of key field `index` of the active index.
  platform::TField* GetIndexField(int index);
  int IndexFieldCount() const { return key_field_count_; }
  bool IndexCaseInsensitive() const { return index_case_insensitive_; }
  bool RangeInForce() const;

  // Every record of the table once, for a reader of the whole table that
  // needs no order (a sum): each is shown to the fields while `visit` runs,
  // which reads them as it would the current record and changes nothing.
  // The records come in the order the data file keeps them, not the
  // index's (TDataCursor::ScanRecords); the dataset stays on its record
  // and fires no events. Pending changes are posted first. Refused
  // (SScanNarrowed) while a filter or range narrows the records or the
  // dataset has calculated fields of its own.
  void ScanRecords(TFunctionRef<void()> visit);
  // The same scan, handing `visit` the record's stored bytes too (read
  // only, valid during the visit): the fields still show the record, so a
  // reader takes what StoredFieldOf places from the bytes and the rest
  // through the fields.
  void ScanRecordBytes(TFunctionRef<void(const std::uint8_t* record)> visit);
  // The bytes of a record a scan hands over.
  int ScannedRecordSize() const { return record_size_; }
  // Shows `record` to the fields while `visit` runs, as the scan showed it:
  // a copy, kept by the reader, of ScannedRecordSize() bytes a scan of this
  // dataset handed over, so that records read once in file order can be
  // gone through in another order. Refused as a scan is.
  void ShowScannedRecord(const std::uint8_t* record, TFunctionRef<void()> visit);
  // Where the records of a scan keep the value of the named field (open
  // dataset; an unknown name raises as FieldByName does). Kind kOther for
  // a field to read through the field: a BLOB or bytes, a calculated or
  // lookup field, or a field of another type than its stored form's.
  TStoredField StoredFieldOf(std::string_view field_name);

 protected:
  friend class TKuraBlobStream;

  // ---- Hooks of the derived datasets ----
  // The open cursor for the dataset (owned by the dataset unless it is an
  // SQL result's); nullptr here.
  virtual TDataCursor* CreateHandle() { return nullptr; }
  virtual void DestroyHandle();
  virtual void ReleaseLookupCursor() {}
  virtual TDataCursor* GetLookupCursor(const std::vector<std::string>& key_fields,
                                       bool case_insensitive) {
    (void)key_fields;
    (void)case_insensitive;
    return nullptr;
  }
  virtual void AfterOpenHook() {}
  virtual void SetDisplayLabels();
  virtual void SetFieldOrigins();
  // Field definitions from the cursor's descriptors.
  void FillFieldDefs(TDataCursor& cursor);

  // ---- The record-buffer protocol ----
  void OpenCursor(bool info_query) override;
  void CloseCursor() override;
  void DoBeforeClose() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() override { return cursor_ != nullptr; }
  int GetRecordSize() override { return record_size_; }
  platform::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(platform::TRecordBuffer& buffer) override;
  void InternalInitRecord(platform::TRecordBuffer buffer) override;
  void InitRecord(platform::TRecordBuffer buffer) override;
  void ClearCalcFields(platform::TRecordBuffer buffer) override;
  platform::TGetResult GetRecord(platform::TRecordBuffer buffer, platform::TGetMode mode,
                                 bool do_check) override;
  void GetBookmarkData(platform::TRecordBuffer buffer, void* data) override;
  void SetBookmarkData(platform::TRecordBuffer buffer, const void* data) override;
  platform::TBookmarkFlag GetBookmarkFlag(platform::TRecordBuffer buffer) override;
  void SetBookmarkFlag(platform::TRecordBuffer buffer, platform::TBookmarkFlag flag) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(platform::TRecordBuffer buffer) override;
  void InternalAddRecord(platform::TRecordBuffer buffer, bool append) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalEdit() override;
  void InternalCancel() override;
  void InternalRefresh() override;
  int GetRecordCount() override;
  bool GetCanModify() override;
  void DoOnNewRecord() override;
  bool FindRecord(bool restart, bool go_forward) override;
  bool LocateRecord(std::string_view key_fields, const platform::TVariant& key_values,
                    unsigned options, bool sync_cursor) override;

  // The record a field operation works on in the present state.
  platform::TRecordBuffer FieldRecordBuffer();
  // Reads the index description of the active index.
  void ReadIndexInfo();
  std::uint8_t* KeyBuffer(TKeyIndex kind) { return key_buffers_[kind].data(); }
  std::uint8_t* KeyRecord(TKeyIndex kind) { return key_buffers_[kind].data() + kKeyHeaderSize; }
  static constexpr int kKeyHeaderSize = 8;
  void InitKeyBuffer(TKeyIndex kind);
  // Raises the engine error of a code (with the message) when it is not 0.
  void Check(std::uint16_t code, std::string_view message = {}) const;

  TDataCursor* cursor_ = nullptr;
  bool owns_cursor_ = true;

 private:
  static bool FilterRecordCallback(void* data, TDataCursor& cursor, const std::uint8_t* record,
                                   std::uint32_t record_number);
  // Replaces the expression filter by one for the text and options.
  void ReplaceExpressionFilter(const platform::Cp932String& text, unsigned options);
  void AddCallbackFilter();
  // The values into the key buffer of that kind in a passing set-key
  // state; the buffer counts as modified when `modified` or a value set.
  void FillKeyBuffer(TKeyIndex kind, const std::vector<platform::TVariant>& values,
                     bool modified);
  void ActivateFilters(bool active);
  void ComputeLayout();
  // The engine bytes of a field's value in a record, as a filter literal.
  std::string FieldLiteral(const platform::TField& field, const std::uint8_t* record);
  std::int32_t BufferRecordNumber(platform::TRecordBuffer buffer) const;
  // The dataset's cursor to the record another cursor of the table (on
  // any index) stands on; `record` is that record.
  void MoveToRecordOf(TDataCursor& other, const std::uint8_t* record);

  TFilter* expression_filter_ = nullptr;
  TFilter* callback_filter_ = nullptr;
  std::uint8_t* filter_buffer_ = nullptr;
  std::array<std::uint16_t, 16> key_field_numbers_{};
  bool index_case_insensitive_ = false;
  std::uint16_t key_length_ = 0;
  int key_field_count_ = 0;
  std::array<std::vector<std::uint8_t>, 6> key_buffers_;
  std::vector<std::uint8_t> old_values_;
  // The record a scan shows to the fields, nullptr outside a scan.
  const std::uint8_t* scan_record_ = nullptr;
  // CopyRecordFrom's plan of the writes (made once per open) and the
  // source's stored values of the record it copies.
  std::vector<TDataCursor::TStoredFieldWrite> copy_plan_;
  std::vector<const std::uint8_t*> copy_from_;
  // Writes `from`'s current record into `to` (a record buffer of this
  // dataset): true when every field was taken.
  bool CopyStoredRecord(TKuraDataSet& from, platform::TRecordBuffer to);
  // The fill row (BeginFillRow) and the source cursor last found alike to
  // this dataset's, whose answer holds while both stay open.
  std::vector<std::uint8_t> fill_row_;
  bool fill_row_active_ = false;
  const TDataCursor* fill_alike_cursor_ = nullptr;
  const TDataCursor* fill_alike_target_ = nullptr;
  TKeyIndex current_key_ = kiLookup;
  int record_size_ = 0;
  int record_info_offset_ = 0;
  int bookmark_offset_ = 0;
  int buffer_size_ = 0;
};

class TKuraDBDataSet : public TKuraDataSet {
 public:
  explicit TKuraDBDataSet(platform::TComponent* owner = nullptr);
  ~TKuraDBDataSet() override;

  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(const std::string& name);
  const std::string& SessionName() const { return session_name_; }
  void SetSessionName(const std::string& name);
  // The database in use (nullptr while none is held) and its session.
  TKuraDatabase* Database() const { return database_; }
  TKuraSession* DBSession() const;

  // Closes the dataset (its database disconnects).
  virtual void Disconnect() { Close(); }
  // Holds the database for a reason (flags 0 to 15) or lets it go; the
  // first reason binds it, the last gives it back.
  virtual void SetDBFlag(int flag, bool value);
  bool DBFlag(int flag) const { return (db_flags_ & (1u << flag)) != 0; }

 protected:
  void OpenCursor(bool info_query) override;
  void CloseCursor() override;
  // The database's directory for a cursor (the database must be held).
  TDataDirectory* DirectoryHandle() const;
  bool in_memory_ = false;

 private:
  std::string database_name_;
  std::string session_name_;
  unsigned db_flags_ = 0;
  TKuraDatabase* database_ = nullptr;
};

// Holds a database flag for a scope.
class TDBFlagGuard {
 public:
  TDBFlagGuard(TKuraDBDataSet& data_set, int flag) : data_set_(data_set), flag_(flag) {
    data_set_.SetDBFlag(flag_, true);
  }
  ~TDBFlagGuard() {
    // A destructor cannot raise; the scope's own failure, if any, is the
    // one to report.
    DropFailure([&] { data_set_.SetDBFlag(flag_, false); });
  }
  TDBFlagGuard(const TDBFlagGuard&) = delete;
  TDBFlagGuard& operator=(const TDBFlagGuard&) = delete;

 private:
  TKuraDBDataSet& data_set_;
  int flag_;
};

}  // namespace kura
