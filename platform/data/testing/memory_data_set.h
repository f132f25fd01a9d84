#pragma once
// A dataset over a vector of rows kept in memory, implementing the whole
// record-buffer protocol: for tests of the data-access layer and of what is
// built on it.
//
// Give FieldDefs (and any calculated or lookup fields) before opening. A
// stored row holds, per field definition, a has-value byte and the value in
// its buffer form; a BLOB value is an index into a list of byte strings. A
// record buffer is the row, the calculated-field area, then the row's id
// (the bookmark) and the buffer's flag.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/data/data_set.h"

namespace platform::testing {

class TMemoryDataSet : public TDataSet {
 public:
  TMemoryDataSet() = default;
  ~TMemoryDataSet() override;

  bool ReadOnly = false;
  // Called before a record is stored (post or add); may raise to refuse it.
  std::function<void(TMemoryDataSet&)> OnStore;

  // Appends rows through Append and Post (one value per field, in field
  // order), then goes to the first record. The dataset must be open.
  void AddRows(const std::vector<std::vector<TVariant>>& rows);
  int StoredRowCount() const { return static_cast<int>(rows_.size()); }
  // The row ids (1, 2, ... in the order rows were stored) of the window's
  // buffers, with 0 for a new record; and the active one's position.
  std::vector<std::int32_t> WindowIds();
  int ActiveIndex() const { return ActiveRecordIndex(); }

  bool GetFieldData(TField& field, void* buffer) override;
  void SetFieldData(TField& field, const void* buffer) override;
  std::unique_ptr<TStream> CreateBlobStream(TField& field, TBlobStreamMode mode) override;
  int GetBlobFieldData(int field_no, TBytes& buffer) override;
  void CloseBlob(TField& field) override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark* a, const TBookmark* b) override;
  void SetFiltered(bool filtered) override;
  void SetOnFilterRecord(TFilterRecordEvent event) override;
  int GetRecNo() override;
  void SetRecNo(int value) override;

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& buffer) override;
  int GetRecordSize() override { return record_size_; }
  void InternalInitRecord(TRecordBuffer buffer) override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) override;
  void GetBookmarkData(TRecordBuffer buffer, void* data) override;
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override;
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) override;
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows_.size()); }
  void InternalGotoBookmark(const void* bookmark) override;
  void InternalSetToRecord(TRecordBuffer buffer) override;
  void InternalAddRecord(TRecordBuffer buffer, bool append) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalEdit() override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override {}
  bool IsCursorOpen() override { return open_; }
  void ClearCalcFields(TRecordBuffer buffer) override;
  int GetRecordCount() override;
  bool GetCanModify() override { return !ReadOnly; }

 private:
  struct Row {
    std::int32_t id;
    std::vector<std::uint8_t> data;
  };
  class BlobWriter;

  // The buffer that field operations use in the present state.
  TRecordBuffer RecordBuffer() const;
  std::int32_t BufferId(TRecordBuffer buffer) const;
  int RowIndexOf(std::int32_t id) const;
  bool Accepts(const Row& row);
  void Store(TRecordBuffer buffer, int index);
  std::uint8_t* Slot(TRecordBuffer buffer, int field_no) const;

  std::vector<Row> rows_;
  std::vector<TBytes> blobs_;
  std::vector<int> offsets_;  // per field number (from 1)
  int record_size_ = 0;
  int buffer_size_ = 0;
  int cursor_ = -1;  // row index; -1 before the first, rows_.size() after the last
  std::int32_t next_id_ = 1;
  bool open_ = false;
  TRecordBuffer filter_buffer_ = nullptr;
  TRecordBuffer old_values_ = nullptr;
};

}  // namespace platform::testing
