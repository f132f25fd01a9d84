#pragma once
// The dataset: a set of records seen one at a time through a window of record
// buffers, with its states, events, fields and data sources.
//
// A descendant supplies the record-buffer protocol (the protected pure
// virtual operations): it allocates and fills buffers, reads records at,
// after or before its cursor, moves the cursor, and stores field values. The
// dataset keeps the ring of buffers that its data links show, drives the
// states (browse, edit, insert, ...) and raises the Before and After events;
// an event handler that calls Abort() stops the operation before anything
// changed, silently. A descendant must call CloseOnDestroy() in its
// destructor.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/data_types.h"
#include "platform/data/database_error.h"
#include "platform/data/field_defs.h"
#include "platform/data/fields.h"
#include "platform/data/variant.h"
#include "platform/os/cp932.h"

namespace platform {

class TDataSource;
class TDataLink;
class TStream;

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet& sender)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet& sender, EDatabaseError& error, TDataAction& action)>;
using TFilterRecordEvent = std::function<void(TDataSet& sender, bool& accept)>;

class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  // Opening and state.
  bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
  void SetActive(bool active);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }
  bool Modified() const { return modified_; }
  bool CanModify() { return GetCanModify(); }
  // "データセットが閉じているため..." / "データセットが開かれているため...".
  void CheckActive() const;
  void CheckInactive() const;

  // Navigation.
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by up to `distance` records; returns how far it moved.
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return bof_ && eof_; }
  int RecordCount() { CheckActive(); return GetRecordCount(); }
  int RecNo() { return GetRecNo(); }
  // The record number in the dataset's order, -1 when unknown.
  virtual int GetRecNo() { return -1; }
  virtual void SetRecNo(int value) { (void)value; }
  void Refresh();

  // Editing. Edit on an empty dataset inserts.
  void Edit();
  void Insert();
  void Append();
  virtual void Post();
  virtual void Cancel();
  void Delete();
  // Posts a pending edit when something changed, else cancels it.
  void CheckBrowseMode();
  // Lets the controls write their values into the fields.
  void UpdateRecord();

  // Bookmarks.
  TBookmark GetBookmark();
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark) { (void)bookmark; return false; }
  // -1, 0 or 1; a null bookmark orders before any other.
  virtual int CompareBookmarks(const TBookmark* a, const TBookmark* b);

  // Controls: while disabled the data links hear nothing; enabling tells
  // them once what changed meanwhile.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ > 0; }

  // Fields.
  TFields& Fields() { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  TField* FindField(std::string_view name) const { return fields_.FindField(name); }
  TField* FieldByName(std::string_view name) const { return fields_.FieldByName(name); }
  // The fields of a ";"-separated list; an unknown name fails.
  std::vector<TField*> GetFieldList(std::string_view names) const;
  // A field made by the program (calculated, lookup or a chosen data field);
  // the dataset must be closed.
  TField* AddField(std::unique_ptr<TField> field);
  TFieldDefs& FieldDefs() { return field_defs_; }
  // Fills FieldDefs from the descendant (opening the cursor for it when the
  // dataset is closed).
  virtual void InitFieldDefs();
  virtual void UpdateIndexDefs() {}
  // Called when the program edited the definitions (not while the dataset
  // fills them itself).
  virtual void DefChanged() {}
  void NotifyDefChanged() {
    if (defs_internal_ == 0) DefChanged();
  }

  // Filters, as the descendant applies them.
  const Cp932String& Filter() const { return filter_text_; }
  virtual void SetFilterText(const Cp932String& text) { filter_text_ = text; }
  bool Filtered() const { return filtered_; }
  virtual void SetFiltered(bool filtered) { filtered_ = filtered; }
  unsigned FilterOptions() const { return filter_options_; }
  virtual void SetFilterOptions(unsigned options) { filter_options_ = options; }
  const TFilterRecordEvent& OnFilterRecord() const { return on_filter_record_; }
  virtual void SetOnFilterRecord(TFilterRecordEvent event) { on_filter_record_ = std::move(event); }
  bool FindFirst() { return FindRecord(true, true); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool FindLast() { return FindRecord(true, false); }
  bool Found() const { return found_; }

  // Searches. Key values: one value, or an array of one value per key field.
  // Options: loCaseInsensitive, loPartialKey (text fields compare over the
  // key's length). Lookup answers Null when nothing matches, one value for
  // one result field and an array for several, and leaves the dataset where
  // it was.
  virtual bool Locate(std::string_view key_fields, const TVariant& key_values, unsigned options);
  virtual TVariant Lookup(std::string_view key_fields, const TVariant& key_values,
                          std::string_view result_fields);

  // Block reading: records read many at a time, the controls disabled.
  int BlockReadSize() const { return block_read_size_; }
  virtual void SetBlockReadSize(int size);

  // Master-detail.
  virtual TDataSource* GetDataSource() { return nullptr; }
  virtual void GetDetailLinkFields(std::vector<TField*>& master, std::vector<TField*>& detail) {
    master.clear();
    detail.clear();
  }
  // True when following masters from `source` comes back to this dataset.
  bool IsLinkedTo(TDataSource* source);
  // True when record numbers run without gaps.
  virtual bool IsSequenced() { return true; }

  // Used by the fields. The buffer forms are those of field_type.h.
  virtual bool GetFieldData(TField& field, void* buffer) = 0;
  virtual void SetFieldData(TField& field, const void* buffer) = 0;
  virtual std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode);
  // Reads the whole BLOB of the active record into `buffer` (grown as
  // needed) and returns its length.
  virtual int GetBlobFieldData(int field_no, TBytes& buffer);
  virtual void CloseBlob(TField& field) { (void)field; }
  virtual TVariant GetStateFieldValue(TDataSetState state, TField& field);
  virtual void SetStateFieldValue(TDataSetState state, TField& field, const TVariant& value);
  virtual bool GetIsIndexField(const TField& field) { (void)field; return false; }
  // Reads the active record into `buffer`; true when it could.
  virtual bool GetCurrentRecord(TRecordBuffer buffer) { (void)buffer; return false; }
  virtual void DataEvent(TDataEvent event, std::intptr_t info);
  // Converts a NUL-terminated text between the program's and the OEM code
  // page into `dest` (room for the text and its NUL) and returns its length;
  // the texts here need no conversion, so it is copied as it is.
  virtual int Translate(const char* source, char* dest, bool to_oem);

  bool AutoCalcFields = true;

  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;

 protected:
  // ---- The record-buffer protocol, supplied by the descendant. ----
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  virtual int GetRecordSize() = 0;
  // Stores the defaults of a new record.
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void InitRecord(TRecordBuffer buffer);
  // Reads the record at (gmCurrent), after (gmNext) or before (gmPrior) the
  // cursor into the buffer, moving the cursor there; computes its calculated
  // fields (GetCalcFields) and sets its bookmark and flag bfCurrent.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) = 0;
  virtual void GetBookmarkData(TRecordBuffer buffer, void* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const void* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  // Cursor before the first / after the last record.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalGotoBookmark(const void* bookmark) = 0;
  // Cursor to the record of a buffer (flag bfCurrent, or bfInserted with the
  // bookmark of the record it was inserted before).
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  // Stores the active buffer: a new record in dsInsert, the edited one in
  // dsEdit; leaves the cursor on it.
  virtual void InternalPost() = 0;
  // Deletes the cursor's record; the cursor then stands on its successor.
  virtual void InternalDelete() = 0;
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalHandleException();
  virtual bool IsCursorOpen() = 0;
  virtual void OpenCursor(bool info_query);
  virtual void CloseCursor();
  virtual void ClearCalcFields(TRecordBuffer buffer) { (void)buffer; }
  // Lookup fields, then OnCalcFields, in dsCalcFields on CalcBuffer().
  virtual void CalculateFields(TRecordBuffer buffer);
  virtual int GetRecordCount() { return -1; }
  virtual bool GetCanModify() { return true; }
  virtual bool GetNextRecord();
  virtual bool GetPriorRecord();
  virtual int GetNextRecords();
  virtual int GetPriorRecords();
  virtual void DoOnNewRecord();
  virtual bool FindRecord(bool restart, bool go_forward);
  virtual void BlockReadNext();
  // Searches from the first record, in dsCalcFields on TempBuffer(); the
  // cursor is left on the record found.
  virtual bool LocateRecord(std::string_view key_fields, const TVariant& key_values,
                            unsigned options, bool sync_cursor);

  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoBeforeRefresh() { Fire(BeforeRefresh); }
  virtual void DoAfterRefresh() { Fire(AfterRefresh); }
  virtual void DoOnCalcFields() { Fire(OnCalcFields); }

  // ---- Helpers for descendants. ----
  // Closes without the Before and After events, which cannot veto the end
  // of the dataset.
  void CloseOnDestroy();
  TRecordBuffer ActiveBuffer() const { return buffers_.empty() ? nullptr : buffers_[active_record_]; }
  TRecordBuffer CalcBuffer() const { return calc_buffer_; }
  // The free buffer after the window's records.
  TRecordBuffer TempBuffer() const { return buffers_.empty() ? nullptr : buffers_[record_count_]; }
  int BufferCount() const { return buffer_count_; }
  // Records in the window, and the active one's index.
  int WindowRecordCount() const { return record_count_; }
  int ActiveRecordIndex() const { return active_record_; }
  TRecordBuffer WindowBuffer(int index) const { return buffers_[index]; }
  int BookmarkSize = 0;
  void SetState(TDataSetState state);
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state);
  void SetModified(bool modified) { modified_ = modified; }
  void SetFound(bool found) { found_ = found; }
  // Rebuilds the window around the cursor's record: rmExact fails when it is
  // gone, otherwise a neighbour is taken; rmCenter centres it.
  void Resync(unsigned mode);
  void CursorPosChanged() { current_record_ = -1; }
  // Frees and allocates the window's buffers again (their size changed, as
  // when another index brings another bookmark size); the window is empty
  // afterwards until the caller reads records.
  void RebuildBuffers();
  // Ends block reading at the last record.
  void SetEof(bool eof) { eof_ = eof; }
  void UpdateCursorPos();
  void ClearBuffers();
  void CheckCanModify();
  // Computes the calculated fields of a buffer in dsCalcFields.
  void GetCalcFields(TRecordBuffer buffer);
  // Computes the calculated fields of `buffer` and reads the named fields
  // from it: one value, or an array for several.
  TVariant CalculatedValues(TRecordBuffer buffer, std::string_view field_names);
  int CalcFieldsSize() const { return calc_fields_size_; }
  // Fields from FieldDefs when the program made none, and their binding to
  // field numbers and calculated-field offsets.
  bool DefaultFields() const { return default_fields_; }
  void CreateFields();
  void BindFields(bool binding);
  void DestroyFields();
  void FreeFieldBuffers();
  // The calculated-field area: per field a has-value byte at its offset and
  // the value after it.
  static bool ReadCalcField(const std::uint8_t* area, const TField& field, void* buffer);
  static void WriteCalcField(std::uint8_t* area, const TField& field, const void* buffer);
  // Raises SFieldRequired for the first required data field left empty.
  void CheckRequiredFields();

 private:
  friend class TDataSource;
  friend class TDataLink;
  friend class TFieldDefs;
  friend class TIndexDefs;

  // A temporary state, with the calculation buffer it reads, until the end
  // of the scope.
  class TempState {
   public:
    TempState(TDataSet& data_set, TDataSetState state, TRecordBuffer calc_buffer)
        : data_set_(data_set), state_(data_set.SetTempState(state)),
          calc_buffer_(data_set.calc_buffer_) {
      data_set.calc_buffer_ = calc_buffer;
    }
    ~TempState() {
      data_set_.calc_buffer_ = calc_buffer_;
      data_set_.RestoreState(state_);
    }
    TempState(const TempState&) = delete;
    TempState& operator=(const TempState&) = delete;

   private:
    TDataSet& data_set_;
    TDataSetState state_;
    TRecordBuffer calc_buffer_;
  };

  // Runs `fill` as the dataset's own filling of its definitions, which the
  // definitions do not report as the program's edits.
  template <typename Fill>
  void FillDefinitions(Fill fill) {
    ++defs_internal_;
    try {
      fill();
    } catch (...) {
      --defs_internal_;
      throw;
    }
    --defs_internal_;
  }
  // The window from the first record on.
  void ReadFromFirst();

  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  void SetBufferCount(int count);
  void UpdateBufferCount();
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  void NotifyDataSources(TDataEvent event, std::intptr_t info);
  void BeginInsertAppend();
  void EndInsertAppend();
  void CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& handler);
  bool KeyMatches(const std::vector<TField*>& fields, const TVariant& key_values,
                  unsigned options) const;
  void CalculateLookupFields();

  TDataSetState state_ = dsInactive;
  bool modified_ = false;
  bool bof_ = true;
  bool eof_ = true;
  bool found_ = false;
  bool default_fields_ = false;
  std::vector<TRecordBuffer> buffers_;  // buffer_count_ + 1, the last one free
  int buffer_count_ = 0;
  int record_count_ = 0;
  int active_record_ = 0;
  int current_record_ = -1;
  TRecordBuffer calc_buffer_ = nullptr;
  int calc_fields_size_ = 0;
  int disable_count_ = 0;
  int temp_depth_ = 0;  // nesting of SetTempState
  TDataSetState disable_state_ = dsInactive;
  int block_read_size_ = 0;
  Cp932String filter_text_;
  bool filtered_ = false;
  unsigned filter_options_ = 0;
  TFilterRecordEvent on_filter_record_;
  TFields fields_;
  TFieldDefs field_defs_;
  std::vector<TDataSource*> data_sources_;
  int defs_internal_ = 0;  // > 0 while the dataset fills its definitions
};

}  // namespace platform
