/*
 * Implements the dataset's record-buffer protocol over rows held in a vector. InternalOpen derives
 * the buffer layout from the field definitions, and the other methods rely on those offsets and
 * sizes. GetRecord moves cursor_ over the rows that pass the filter and copies one into a buffer;
 * field access then works on the buffer that RecordBuffer picks for the current state, and
 * InternalPost copies the buffer back. Rows are found again by id, since their index shifts when
 * others are inserted or deleted.
 */
#include "platform/data/testing/memory_data_set.h"

#include <algorithm>
#include <cstring>

#include "platform/data/blob_field.h"
#include "platform/data/data_messages.h"
#include "platform/data/stream.h"

namespace platform::testing {

namespace {
constexpr int kInfoSize = 5;  // row id and flag
}

// Collects what is written and stores it into the record buffer when the
// stream goes away, as a BLOB stream over an unposted record does.
class TMemoryDataSet::BlobWriter : public TMemoryStream {
 public:
  BlobWriter(TMemoryDataSet& owner, TField& field, TRecordBuffer buffer, TBytes initial)
      : TMemoryStream(std::move(initial)), owner_(owner), field_(field), buffer_(buffer) {}
  ~BlobWriter() override {
    if (!modified_) return;
    // The bytes go into a new entry and the earlier one stays, so the stored row and old_values_,
    // which still hold the old index, keep reading the old value until the record is posted.
    owner_.blobs_.push_back(Bytes());
    std::int32_t index = static_cast<std::int32_t>(owner_.blobs_.size() - 1);
    // The target is the buffer captured when the stream was created, so the stream has to be
    // destroyed while that buffer still exists and holds the same record.
    std::uint8_t* slot = owner_.Slot(buffer_, field_.FieldNo());
    slot[0] = 1;
    std::memcpy(slot + 1, &index, sizeof index);
    if (auto* blob = dynamic_cast<TBlobField*>(&field_)) blob->SetModified(true);
    owner_.DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(&field_));
  }
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    modified_ = true;
    return TMemoryStream::Write(buffer, count);
  }
  void SetSize(std::int64_t size) override {
    modified_ = true;
    TMemoryStream::SetSize(size);
  }

 private:
  TMemoryDataSet& owner_;
  TField& field_;
  TRecordBuffer buffer_;
  bool modified_ = false;
};

// Closing happens here because virtual calls still reach this class's overrides, such as
// InternalClose and FreeRecordBuffer; in the base destructor they no longer would.
TMemoryDataSet::~TMemoryDataSet() { CloseOnDestroy(); }

void TMemoryDataSet::AddRows(const std::vector<std::vector<TVariant>>& rows) {
  DisableControls();
  try {
    for (const auto& values : rows) {
      Append();
      for (std::size_t i = 0; i < values.size(); ++i) Fields()[static_cast<int>(i)]->SetValue(values[i]);
      Post();
    }
  } catch (...) {
    // Balances DisableControls on the failure path too, for instance when OnStore refuses a row;
    // rows posted before it remain.
    EnableControls();
    throw;
  }
  EnableControls();
  First();
}

std::vector<std::int32_t> TMemoryDataSet::WindowIds() {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < WindowRecordCount(); ++i) {
    TRecordBuffer buffer = WindowBuffer(i);
    ids.push_back(GetBookmarkFlag(buffer) == bfCurrent ? BufferId(buffer) : 0);
  }
  return ids;
}

// ---- Layout ----

void TMemoryDataSet::InternalOpen() {
  // Indexed by field number, which starts at 1, hence the extra entry. Each field takes one
  // has-value byte plus its data: a BLOB as first field lies at offset 0 with a 4-byte index, so
  // the next field starts at 5.
  offsets_.assign(FieldDefs().Count() + 1, 0);
  record_size_ = 0;
  for (int i = 0; i < FieldDefs().Count(); ++i) {
    const TFieldDef& def = FieldDefs()[i];
    offsets_[def.FieldNo] = record_size_;
    int size = IsBlobFieldType(def.DataType) ? 4 : FieldTypeDataSize(def.DataType, def.Size);
    record_size_ += 1 + size;
  }
  if (DefaultFields()) CreateFields();
  BindFields(true);
  BookmarkSize = sizeof(std::int32_t);
  buffer_size_ = record_size_ + CalcFieldsSize() + kInfoSize;
  // Needs buffer_size_, so it comes after the layout is complete.
  old_values_ = AllocRecordBuffer();
  cursor_ = -1;
  open_ = true;
}

// The rows and BLOBs survive closing. A later open computes the layout again, so the field
// definitions must still match the stored rows.
void TMemoryDataSet::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FreeRecordBuffer(old_values_);
  open_ = false;
}

TRecordBuffer TMemoryDataSet::AllocRecordBuffer() {
  // The parentheses zero the memory: all fields start out null and the id is 0, which no row has
  // because ids start at 1.
  return new std::uint8_t[buffer_size_]();
}

void TMemoryDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

std::uint8_t* TMemoryDataSet::Slot(TRecordBuffer buffer, int field_no) const {
  return buffer + offsets_[field_no];
}

void TMemoryDataSet::InternalInitRecord(TRecordBuffer buffer) {
  // Clears the row part only; the calculated area, id and flag keep their contents.
  std::memset(buffer, 0, record_size_);
}

void TMemoryDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + record_size_, 0, CalcFieldsSize());
}

void TMemoryDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) {
  // The id sits just before the flag at the end of the buffer. With a row of 20 bytes and 8
  // calculated bytes the buffer has 33: the id is at 28 to 31 and the flag at 32.
  std::memcpy(data, buffer + buffer_size_ - kInfoSize, sizeof(std::int32_t));
}

void TMemoryDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(buffer + buffer_size_ - kInfoSize, data, sizeof(std::int32_t));
}

TBookmarkFlag TMemoryDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<TBookmarkFlag>(buffer[buffer_size_ - 1]);
}

void TMemoryDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
  buffer[buffer_size_ - 1] = static_cast<std::uint8_t>(flag);
}

std::int32_t TMemoryDataSet::BufferId(TRecordBuffer buffer) const {
  std::int32_t id;
  std::memcpy(&id, buffer + buffer_size_ - kInfoSize, sizeof id);
  return id;
}

// Gives -1 for an id whose row was deleted, and for 0.
int TMemoryDataSet::RowIndexOf(std::int32_t id) const {
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i)
    if (rows_[i].id == id) return i;
  return -1;
}

// ---- Reading ----

bool TMemoryDataSet::Accepts(const Row& row) {
  if (!Filtered() || !OnFilterRecord()) return true;
  // The handler reads fields as usual, but in dsFilter RecordBuffer directs them to this copy of
  // the row. Its calculated area stays zero, as GetCalcFields is not run for it.
  std::vector<std::uint8_t> scratch(buffer_size_, 0);
  std::memcpy(scratch.data(), row.data.data(), record_size_);
  // The earlier buffer and state are put back on both ways out, so a filter check may run inside
  // another one.
  TRecordBuffer saved_buffer = filter_buffer_;
  filter_buffer_ = scratch.data();
  TDataSetState saved = SetTempState(dsFilter);
  bool accept = true;
  try {
    OnFilterRecord()(*this, accept);
  } catch (...) {
    RestoreState(saved);
    filter_buffer_ = saved_buffer;
    throw;
  }
  RestoreState(saved);
  filter_buffer_ = saved_buffer;
  return accept;
}

TGetResult TMemoryDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) {
  (void)do_check;
  int count = static_cast<int>(rows_.size());
  int index = cursor_;
  if (mode == gmNext) {
    // With three rows, gmNext from -1 stops at 0 and from 2 reaches 3, which is grEOF. Another
    // gmNext computes 4 and the clamp brings it back to 3, so a following gmPrior still finds the
    // last row.
    do ++index; while (index < count && !Accepts(rows_[index]));
  } else if (mode == gmPrior) {
    do --index; while (index >= 0 && !Accepts(rows_[index]));
  }
  index = std::clamp(index, -1, count);
  cursor_ = index;
  if (index < 0) return grBOF;
  if (index >= count) return grEOF;
  // A current row that the filter rejects gives an error instead of a neighbouring row, and the
  // buffer is left untouched.
  if (mode == gmCurrent && !Accepts(rows_[index])) return grError;
  std::memcpy(buffer, rows_[index].data.data(), record_size_);
  SetBookmarkData(buffer, &rows_[index].id);
  SetBookmarkFlag(buffer, bfCurrent);
  GetCalcFields(buffer);
  return grOK;
}

// Null means that there is no record to read, which GetFieldData reports as a null field.
TRecordBuffer TMemoryDataSet::RecordBuffer() const {
  switch (State()) {
    case dsBrowse: case dsBlockRead: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filter_buffer_;
    case dsOldValue: return old_values_;
    default: return nullptr;
  }
}

bool TMemoryDataSet::GetFieldData(TField& field, void* buffer) {
  TRecordBuffer record = RecordBuffer();
  if (!record) return false;
  // Fields without a positive number are not in the stored row; their values lie in the area right
  // after it.
  if (field.FieldNo() <= 0) return ReadCalcField(record + record_size_, field, buffer);
  const std::uint8_t* slot = Slot(record, field.FieldNo());
  if (slot[0] == 0) return false;
  // A null buffer only asks whether the field has a value. For a BLOB the slot holds an index
  // rather than data, so nothing is copied.
  if (buffer && !IsBlobFieldType(field.DataType())) std::memcpy(buffer, slot + 1, field.DataSize());
  return true;
}

void TMemoryDataSet::SetFieldData(TField& field, const void* buffer) {
  TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsCalcFields && state != dsFilter)
    DatabaseError(std::string(SNotEditing));
  TRecordBuffer record = RecordBuffer();
  if (field.FieldNo() <= 0) {
    WriteCalcField(record + record_size_, field, buffer);
  } else {
    // While calculated fields are being computed, only they may be written, not the stored ones.
    if (state == dsCalcFields) DatabaseError(std::string(SNotEditing));
    if (field.ReadOnly()) DatabaseError(FormatMessage(SFieldReadOnly, {field.DisplayName()}));
    // Validation comes before the slot changes, so a value refused by an exception leaves the old
    // one in place.
    field.Validate(buffer);
    std::uint8_t* slot = Slot(record, field.FieldNo());
    // A null source pointer sets the field to null and zeroes its data.
    slot[0] = buffer ? 1 : 0;
    if (buffer) std::memcpy(slot + 1, buffer, field.DataSize());
    else std::memset(slot + 1, 0, field.DataSize());
  }
  // Calculating and filtering are not edits by the user of the dataset, so they send no change
  // event.
  if (state != dsCalcFields && state != dsFilter)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(&field));
}

int TMemoryDataSet::GetBlobFieldData(int field_no, TBytes& buffer) {
  TRecordBuffer record = RecordBuffer();
  buffer.clear();
  if (!record || Slot(record, field_no)[0] == 0) return 0;
  std::int32_t index;
  std::memcpy(&index, Slot(record, field_no) + 1, sizeof index);
  buffer = blobs_[index];
  return static_cast<int>(buffer.size());
}

std::unique_ptr<TStream> TMemoryDataSet::CreateBlobStream(TField& field, TBlobStreamMode mode) {
  if (!IsBlobFieldType(field.DataType()))
    DatabaseError(FormatMessage(SNotBlobField, {field.DisplayName()}));
  TBytes current;
  // bmWrite starts from an empty stream; the other modes start from the current bytes.
  if (mode != bmWrite) GetBlobFieldData(field.FieldNo(), current);
  if (mode == bmRead) return std::make_unique<TMemoryStream>(std::move(current));
  // Reading has returned above, so only streams that can write require an edit or insert.
  if (State() != dsEdit && State() != dsInsert) DatabaseError(std::string(SNotEditing));
  if (field.ReadOnly()) DatabaseError(FormatMessage(SFieldReadOnly, {field.DisplayName()}));
  return std::make_unique<BlobWriter>(*this, field, RecordBuffer(), std::move(current));
}

void TMemoryDataSet::CloseBlob(TField& field) { (void)field; }

// ---- Positions ----

void TMemoryDataSet::InternalGotoBookmark(const void* bookmark) {
  std::int32_t id;
  std::memcpy(&id, bookmark, sizeof id);
  int index = RowIndexOf(id);
  if (index < 0) DatabaseError(std::string(SBookmarkNotFound));
  cursor_ = index;
}

void TMemoryDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  int index = RowIndexOf(BufferId(buffer));
  // Unlike InternalGotoBookmark, an unknown id is no error here: the cursor stays where it was.
  if (index >= 0) cursor_ = index;
}

bool TMemoryDataSet::BookmarkValid(const TBookmark& bookmark) {
  if (bookmark.size() != sizeof(std::int32_t)) return false;
  std::int32_t id;
  std::memcpy(&id, bookmark.data(), sizeof id);
  return RowIndexOf(id) >= 0;
}

int TMemoryDataSet::CompareBookmarks(const TBookmark* a, const TBookmark* b) {
  if (!a || a->empty() || !b || b->empty()) return TDataSet::CompareBookmarks(a, b);
  std::int32_t ia, ib;
  std::memcpy(&ia, a->data(), sizeof ia);
  std::memcpy(&ib, b->data(), sizeof ib);
  // Compares positions and not ids, because a row inserted between others has a higher id than the
  // rows after it. A deleted row gives -1 and so sorts first.
  int pa = RowIndexOf(ia), pb = RowIndexOf(ib);
  return pa < pb ? -1 : pa > pb ? 1 : 0;
}

int TMemoryDataSet::GetRecordCount() {
  int count = 0;
  for (const Row& row : rows_)
    if (Accepts(row)) ++count;
  return count;
}

int TMemoryDataSet::GetRecNo() {
  TRecordBuffer record = RecordBuffer();
  // Numbers count accepted rows from 1; a record being inserted has none yet.
  if (!record || State() == dsInsert) return -1;
  int number = 0;
  for (const Row& row : rows_) {
    if (!Accepts(row)) continue;
    ++number;
    if (row.id == BufferId(record)) return number;
  }
  return -1;
}

void TMemoryDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  int number = 0;
  for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
    // The number advances only for accepted rows. If the filter passes the second and fourth of
    // four rows, value 2 selects index 3. A value out of range moves nothing.
    if (!Accepts(rows_[i]) || ++number != value) continue;
    DoBeforeScroll();
    cursor_ = i;
    Resync(rmExact | rmCenter);
    DoAfterScroll();
    return;
  }
}

void TMemoryDataSet::SetFiltered(bool filtered) {
  if (Active()) CheckBrowseMode();
  // Compared before the base class takes over the new setting, after which the two would be equal.
  bool changed = filtered != Filtered();
  TDataSet::SetFiltered(filtered);
  if (Active() && changed) First();
}

void TMemoryDataSet::SetOnFilterRecord(TFilterRecordEvent event) {
  if (Active()) CheckBrowseMode();
  TDataSet::SetOnFilterRecord(std::move(event));
  if (Active() && Filtered()) First();
}

// ---- Changes ----

void TMemoryDataSet::Store(TRecordBuffer buffer, int index) {
  // Runs before an id is taken or a row inserted, so an exception from the handler leaves the rows
  // as they were.
  if (OnStore) OnStore(*this);
  Row row{next_id_++, std::vector<std::uint8_t>(buffer, buffer + record_size_)};
  index = std::clamp(index, 0, static_cast<int>(rows_.size()));
  rows_.insert(rows_.begin() + index, std::move(row));
  cursor_ = index;
}

void TMemoryDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  // The cursor may be -1, before the first row; the record then goes to index 0.
  Store(buffer, append ? static_cast<int>(rows_.size()) : std::max(cursor_, 0));
}

void TMemoryDataSet::InternalPost() {
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == dsEdit) {
    // The row is located by the buffer's id, since the cursor may have moved on while the window
    // was filled.
    int index = RowIndexOf(BufferId(buffer));
    if (index < 0) DatabaseError(std::string(SRecordNotFound));
    if (OnStore) OnStore(*this);
    std::memcpy(rows_[index].data.data(), buffer, record_size_);
    cursor_ = index;
    return;
  }
  switch (GetBookmarkFlag(buffer)) {
    case bfEOF: Store(buffer, static_cast<int>(rows_.size())); break;
    case bfBOF: Store(buffer, 0); break;
    default: {
      // The new buffer carries the id of the row it goes in front of. With ids 1 and 2 and a
      // buffer marked 2, the row is stored at index 1 and the order becomes 1, 3, 2. If that row
      // is gone, the new one goes last.
      int neighbour = RowIndexOf(BufferId(buffer));
      Store(buffer, neighbour < 0 ? static_cast<int>(rows_.size()) : neighbour);
      break;
    }
  }
}

void TMemoryDataSet::InternalDelete() {
  if (cursor_ < 0 || cursor_ >= static_cast<int>(rows_.size()))
    DatabaseError(std::string(SRecordNotFound));
  // The cursor keeps its number and thus now stands on the following row, or past the end if the
  // last row was deleted.
  rows_.erase(rows_.begin() + cursor_);
}

// This copy is what RecordBuffer serves in dsOldValue.
void TMemoryDataSet::InternalEdit() { std::memcpy(old_values_, ActiveBuffer(), buffer_size_); }

}  // namespace platform::testing
