// The dataset over an engine cursor: opening, field definitions, record
// buffers, reading, bookmarks, editing and BLOBs.
#include "engine/components/kura_data_set.h"

#include <algorithm>
#include <cstring>

#include "engine/components/component_messages.h"
#include "engine/foundation/first_error.h"
#include "engine/components/kura_blob_stream.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_session.h"
#include "engine/foundation/bcd.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "platform/data/blob_field.h"
#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field_names.h"
#include "platform/data/stream.h"

namespace kura {

using platform::TField;
using platform::TFieldType;
using platform::TRecordBuffer;

namespace {

// The record information after the calculated fields: the record number
// (i32) and the bookmark flag (one byte), padded to eight bytes.
constexpr int kRecordInfoSize = 8;
// The flag directly follows the four bytes of the record number, so bytes 5 to 7 of the record
// information stay unused.
constexpr int kBookmarkFlagOffset = 4;
// Room for one value on its way from the cursor to a field. A text fits: its size comes from a
// one-byte descriptor entry and is therefore at most 255.
constexpr std::size_t kDataSetValueSize = 256;

bool IsBCDField(const TField& field) { return field.DataType() == platform::ftBCD; }

}  // namespace

// ---- The type map ----

bool FieldTypeOfEngineType(std::uint8_t type, std::uint8_t sub_type, std::uint8_t size,
                           std::uint8_t decimals, TFieldType& field_type, int& def_size) {
  using namespace platform;
  // Most types have a fixed size and keep this zero. Texts and byte fields replace it with their
  // length.
  def_size = 0;
  switch (type) {
    case 1:
      field_type = sub_type == 31 ? ftFixedChar : ftString;
      def_size = size;
      return true;
    case 2: field_type = ftDate; return true;
    case 3:
      switch (sub_type) {
        case 22: field_type = ftMemo; break;
        case 24: field_type = ftFmtMemo; break;
        case 26: field_type = ftGraphic; break;
        case 28: field_type = ftTypedBinary; break;
        default: field_type = ftBlob; break;
      }
      return true;
    case 4: field_type = ftBoolean; return true;
    case 5: field_type = ftSmallint; return true;
    case 6: field_type = sub_type == 29 ? ftAutoInc : ftInteger; return true;
    case 7: field_type = sub_type == 21 ? ftCurrency : ftFloat; return true;
    case 8:
      // The size of a BCD field means its decimals, not its bytes. A descriptor with 4 decimals
      // gives def_size 4, and AddFieldDefOfDescriptor adds the precision separately.
      field_type = ftBCD;
      def_size = decimals;
      return true;
    case 9: field_type = ftBytes; def_size = size; return true;
    case 10: field_type = ftTime; return true;
    case 11: field_type = ftDateTime; return true;
    case 12: field_type = ftWord; return true;
    case 13: field_type = ftInteger; return true;
    case 15: field_type = ftVarBytes; def_size = size; return true;
    case 18: case 19: field_type = ftLargeint; return true;
    case 20: field_type = ftADT; return true;
    case 21: field_type = ftArray; return true;
    case 22: field_type = ftReference; return true;
    case 23: field_type = ftDataSet; return true;
    default: return false;  // 14, 16, 17, 24 and above, and 0
  }
}

// The way back from FieldTypeOfEngineType loses detail, because the sub type is not returned.
// ftCurrency gives 7, which maps back to ftFloat unless the caller also supplies sub type 21.
// Likewise ftInteger gives 6, although engine type 13 is read as ftInteger too. Zero means that
// there is no engine type; the forward map rejects it.
std::uint8_t EngineTypeOfFieldType(TFieldType field_type) {
  using namespace platform;
  switch (field_type) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid: return 1;
    case ftSmallint: return 5;
    case ftInteger: case ftAutoInc: return 6;
    case ftWord: return 12;
    case ftBoolean: return 4;
    case ftFloat: case ftCurrency: return 7;
    case ftBCD: return 8;
    case ftDate: return 2;
    case ftTime: return 10;
    case ftDateTime: return 11;
    case ftBytes: return 9;
    case ftVarBytes: return 15;
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftOraBlob: case ftOraClob:
      return 3;
    case ftCursor: return 17;
    case ftLargeint: return 18;
    case ftADT: return 20;
    case ftArray: return 21;
    case ftReference: return 22;
    case ftDataSet: return 23;
    default: return 0;
  }
}

// ---- Life ----

TKuraDataSet::TKuraDataSet(platform::TComponent* owner) : platform::TComponent(owner) {}

// Closing has to start here and not in the base destructor. Once this destructor has finished,
// virtual calls no longer reach the overrides of this class, such as CloseCursor.
TKuraDataSet::~TKuraDataSet() { CloseOnDestroy(); }

// The cursor is asked first, so that it can raise the error with what it knows. If there is no
// cursor, or it returns without raising, the plain engine exception follows; a nonzero code
// therefore never comes back to the caller.
void TKuraDataSet::Check(std::uint16_t code, std::string_view message) const {
  if (code != 0 && cursor_) cursor_->CheckError(code, message);
  if (code != 0) RaiseEngineException(code);
}

// The cursor must be in place before the base class opens, because InternalOpen uses cursor_
// without testing it. If that open fails, the cursor is released again and cursor_ is null when
// the exception leaves.
void TKuraDataSet::OpenCursor(bool info_query) {
  cursor_ = CreateHandle();
  if (!cursor_) platform::DatabaseError(std::string(SHandleError));
  // A cursor that reports a result table is borrowed. DestroyHandle then just forgets the pointer,
  // and neither closes nor deletes it.
  owns_cursor_ = !cursor_->ResultTable();
  try {
    platform::TDataSet::OpenCursor(info_query);
  } catch (...) {
    // The open's own failure is the one to report.
    DropFailure([&] { DestroyHandle(); });
    cursor_ = nullptr;
    throw;
  }
}

// The base class closes while the cursor still exists, and the handle goes last. On the failing
// path too, cursor_ ends up null, so the dataset is not left pointing at a destroyed cursor.
void TKuraDataSet::CloseCursor() {
  EndFillRow();
  // A bulk fill not ended by now is not kept half made: it goes before the
  // close reads anything (a read would end it).
  if (cursor_ != nullptr && cursor_->InBulkFill()) cursor_->CancelBulkFill();
  try {
    platform::TDataSet::CloseCursor();
  } catch (...) {
    // The close's own failure is the one to report.
    DropFailure([&] { DestroyHandle(); });
    cursor_ = nullptr;
    throw;
  }
  DestroyHandle();
  cursor_ = nullptr;
}

// Clearing cursor_ before the close means that code reached during the close, or after it throws,
// finds no cursor. The unique_ptr deletes an owned cursor even when Close raises. A second call
// returns at once.
void TKuraDataSet::DestroyHandle() {
  if (!cursor_) return;
  TDataCursor* cursor = cursor_;
  cursor_ = nullptr;
  if (!owns_cursor_) return;
  std::unique_ptr<TDataCursor> owned(cursor);
  owned->Close();
}

// Changes not yet posted are dropped by a close, not saved. In dsSetKey the same Cancel call
// discards the key being entered through PostKeyBuffer(false).
void TKuraDataSet::DoBeforeClose() {
  if (State() == platform::dsEdit || State() == platform::dsInsert ||
      State() == platform::dsSetKey)
    Cancel();
  platform::TDataSet::DoBeforeClose();
}

// Adds one definition, or returns false and adds nothing when the engine type has no dataset type;
// such a column then gets no field. The position counts from 1 and serves as the field number when
// the descriptor has none.
bool AddFieldDefOfDescriptor(platform::TFieldDefs& defs, const TFieldDescriptor& desc,
                             std::uint16_t position) {
  TFieldType type;
  int size = 0;
  if (!FieldTypeOfEngineType(desc.FieldType, desc.SubType, desc.Size, desc.Decimals, type, size))
    return false;
  std::string name = desc.Name;
  // The suffix is always put on the original name, so it does not pile up. Three columns named
  // Total become Total, Total_1 and Total_2.
  for (int counter = 1; defs.Find(name); ++counter) name = desc.Name + "_" + std::to_string(counter);
  platform::TFieldDef& def = defs.Add(name, type, size, desc.Required != 0);
  // This number later selects the cursor's field for reading and writing, so it must follow the
  // cursor's numbering and not the order of the definitions. When column 2 is skipped, column 3
  // still gets 3.
  def.FieldNo = desc.FieldNumber != 0 ? desc.FieldNumber : position;
  if (type == platform::ftBCD) def.Precision = 32;
  return true;
}

void TKuraDataSet::FillFieldDefs(TDataCursor& cursor) {
  platform::TFieldDefs& defs = FieldDefs();
  // The old definitions must go first; otherwise the name search would find them and give the same
  // columns new suffixes.
  defs.Clear();
  const std::uint16_t count = cursor.GetCursorFieldCount();
  for (std::uint16_t n = 1; n <= count; ++n) {
    const TCursorField& field = cursor.GetField(n);
    if (field.Stored[252] != 0) continue;  // a helper column of an SQL result
    AddFieldDefOfDescriptor(defs, field.Desc, n);
  }
  defs.SetUpdated(true);
}

// Without an open cursor the existing definitions stay as they are.
void TKuraDataSet::InternalInitFieldDefs() {
  if (cursor_) FillFieldDefs(*cursor_);
}

// Everything is reset first, so the early return below leaves the state of a dataset without an
// index instead of values from the previous one.
void TKuraDataSet::ReadIndexInfo() {
  key_field_numbers_.fill(0);
  key_field_count_ = 0;
  index_case_insensitive_ = false;
  key_length_ = 0;
  if (!cursor_ || (cursor_->ResultTable() && !cursor_->QuerySource())) return;
  const TIndexDescriptor desc = cursor_->GetIndexDesc(cursor_->GetActiveIndexNumber());
  // In record order no field counts as a key field. SetFieldData then accepts any stored field
  // while a search key is entered, since it checks for index fields just when this count is above
  // zero.
  key_field_count_ = cursor_->UsesRecordOrder() ? 0 : desc.KeyFieldCount;
  for (int i = 0; i < key_field_count_ && i < 16; ++i) key_field_numbers_[i] = desc.FieldNumbers[i];
  index_case_insensitive_ = desc.CaseInsensitive != 0;
  key_length_ = desc.KeySize;
}

// Lays out a record buffer as stored record, calculated fields, record information, bookmark. With
// a record of 100 bytes, 20 bytes of calculated fields and a bookmark of 14, the information
// starts at 120, the bookmark at 128, and the buffer takes 142. The record size, BookmarkSize and
// the bound fields must be settled before this runs.
void TKuraDataSet::ComputeLayout() {
  record_info_offset_ = record_size_ + CalcFieldsSize();
  bookmark_offset_ = record_info_offset_ + kRecordInfoSize;
  buffer_size_ = bookmark_offset_ + BookmarkSize;
}

// The order matters: sizes come from the cursor, definitions precede the fields created from them,
// and binding precedes labels, origins and the layout. Filters come last, when the fields they may
// refer to exist.
void TKuraDataSet::InternalOpen() {
  record_size_ = cursor_->GetRecordBufferSize();
  BookmarkSize = cursor_->GetKeyLength();
  FillFieldDefs(*cursor_);
  ReadIndexInfo();
  if (DefaultFields()) CreateFields();
  BindFields(true);
  SetDisplayLabels();
  SetFieldOrigins();
  ComputeLayout();
  old_values_.assign(record_size_, 0);
  for (std::size_t i = 0; i < key_buffers_.size(); ++i) {
    // Each key buffer is a header followed by a whole record, without room for calculated fields
    // or a bookmark.
    key_buffers_[i].assign(kKeyHeaderSize + record_size_, 0);
    InitKeyBuffer(static_cast<TKeyIndex>(i));
  }
  cursor_->SetToBegin();
  AfterOpenHook();
  if (!Filter().empty()) ReplaceExpressionFilter(Filter(), FilterOptions());
  if (OnFilterRecord()) AddCallbackFilter();
  // Filters are set up even when Filtered is off; this step alone puts them in force.
  if (Filtered()) ActivateFilters(true);
}

void TKuraDataSet::InternalClose() {
  expression_filter_ = nullptr;
  callback_filter_ = nullptr;
  // Empty key buffers and empty old values are how FieldRecordBuffer recognizes that there is no
  // record to offer in those states.
  for (auto& buffer : key_buffers_) buffer.clear();
  old_values_.clear();
  // The plan belongs to the fields of this cursor. CopyStoredRecord rebuilds it when the number of
  // fields differs, so a plan kept across a reopen could be applied to another table with the same
  // number of fields.
  copy_plan_.clear();
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  key_field_count_ = 0;
  key_length_ = 0;
  key_field_numbers_.fill(0);
}

void TKuraDataSet::SetDisplayLabels() {
  if (!AutoDisplayLabels) return;
  for (int i = 0; i < Fields().Count(); ++i) {
    TField* field = Fields()[i];
    // A number of zero or below marks a field that the cursor does not store, such as a calculated
    // one, so there is no descriptor to ask for.
    if (field->FieldNo() <= 0) continue;
    const TFieldDescriptor desc = cursor_->GetFieldDescByNumber(static_cast<std::uint16_t>(field->FieldNo()));
    // A column without a description keeps the label it already has.
    if (!desc.Description.empty()) field->SetDisplayLabel(desc.Description);
  }
}

void TKuraDataSet::SetFieldOrigins() {
  for (int i = 0; i < Fields().Count(); ++i) {
    TField* field = Fields()[i];
    if (field->FieldNo() <= 0) continue;
    field->SetOrigin(cursor_->GetFieldDescByNumber(static_cast<std::uint16_t>(field->FieldNo())).Origin);
  }
}

// ---- Record buffers ----

TRecordBuffer TKuraDataSet::AllocRecordBuffer() { return new std::uint8_t[buffer_size_](); }

// The counterpart of AllocRecordBuffer, whose array form of new requires delete[]. Setting the
// caller's pointer to null makes a repeated call with the same variable do nothing.
void TKuraDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  delete[] buffer;
  buffer = nullptr;
}

void TKuraDataSet::InternalInitRecord(TRecordBuffer buffer) { cursor_->InitRecord(buffer); }

// A fresh record has no place in the table yet: its number is -1 and its flag is bfInserted.
// GetCurrentRecord refuses such a record because of that flag.
void TKuraDataSet::InitRecord(TRecordBuffer buffer) {
  platform::TDataSet::InitRecord(buffer);
  const std::int32_t none = -1;
  // The number is copied bytewise because its offset need not be a multiple of four. A record of
  // 101 bytes without calculated fields puts it at 101.
  std::memcpy(buffer + record_info_offset_, &none, sizeof none);
  SetBookmarkFlag(buffer, platform::bfInserted);
}

// Clears just the stretch between the stored record and the record information, so stored values,
// number and bookmark survive a recalculation.
void TKuraDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + record_size_, 0, CalcFieldsSize());
}

// The caller provides at least BookmarkSize bytes; nothing here checks the length.
void TKuraDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) {
  std::memcpy(data, buffer + bookmark_offset_, BookmarkSize);
}

void TKuraDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  std::memcpy(buffer + bookmark_offset_, data, BookmarkSize);
}

platform::TBookmarkFlag TKuraDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<platform::TBookmarkFlag>(buffer[record_info_offset_ + kBookmarkFlagOffset]);
}

void TKuraDataSet::SetBookmarkFlag(TRecordBuffer buffer, platform::TBookmarkFlag flag) {
  buffer[record_info_offset_ + kBookmarkFlagOffset] = static_cast<std::uint8_t>(flag);
}

// Gives -1 for a record that InitRecord prepared and GetRecord has not read since.
std::int32_t TKuraDataSet::BufferRecordNumber(TRecordBuffer buffer) const {
  std::int32_t number;
  std::memcpy(&number, buffer + record_info_offset_, sizeof number);
  return number;
}

// ---- Reading ----

platform::TGetResult TKuraDataSet::GetRecord(TRecordBuffer buffer, platform::TGetMode mode,
                                             bool do_check) {
  // Without a cursor the result is grError even when the caller asked for checking; no exception
  // is raised.
  if (!cursor_) return platform::grError;
  std::uint16_t code = 0;
  std::exception_ptr failure;
  try {
    switch (mode) {
      case platform::gmCurrent: code = cursor_->GetCurRecord(buffer, false); break;
      case platform::gmNext: code = cursor_->GetNextRecord(buffer); break;
      case platform::gmPrior: code = cursor_->GetPriorRecord(buffer); break;
    }
  } catch (const std::exception& e) {
    // Translated: the beginning and the end come back as get results; any
    // other failure is raised again below when the caller checks, else it
    // is the get result grError.
    code = GetExceptionErrorCode(e);
    failure = std::current_exception();
  }
  switch (code) {
    case 0: {
      SetBookmarkFlag(buffer, platform::bfCurrent);
      // The number goes into the buffer before GetCalcFields runs, because GetRecNo takes it from
      // the calculation buffer while fields are being calculated.
      const auto number = static_cast<std::int32_t>(cursor_->GetRecordNumber());
      std::memcpy(buffer + record_info_offset_, &number, sizeof number);
      GetCalcFields(buffer);
      cursor_->GetBookmark(buffer + bookmark_offset_);
      return platform::grOK;
    }
    case KURA_BOF: return platform::grBOF;
    case KURA_EOF: return platform::grEOF;
    default:
      if (do_check) {
        // Raising the stored exception again keeps its type and text. Check serves the codes that
        // the cursor returned without throwing.
        if (failure) std::rethrow_exception(failure);
        Check(code);
      }
      return platform::grError;
  }
}

// The visitor gets no bytes but reads through the ordinary fields: ScanRecordBytes sets
// scan_record_ for each record, and FieldRecordBuffer prefers it to the active buffer.
void TKuraDataSet::ScanRecords(TFunctionRef<void()> visit) {
  ScanRecordBytes([&](const std::uint8_t*) { visit(); });
}

void TKuraDataSet::ScanRecordBytes(TFunctionRef<void(const std::uint8_t* record)> visit) {
  CheckBrowseMode();
  // The scan hands out the cursor's own record bytes. Filters and ranges would narrow the rows,
  // and calculated values live behind the record in a dataset buffer, which these bytes do not
  // have, so such datasets are refused.
  if (Filtered() || RangeInForce() || CalcFieldsSize() > 0) platform::DatabaseError(std::string(SScanNarrowed));
  // Resets scan_record_ on every way out, also when the visitor throws. Otherwise later field
  // reads would still go to the bytes of a finished scan.
  struct TScanEnd {
    const std::uint8_t*& record;
    ~TScanEnd() { record = nullptr; }
  } scan_end{scan_record_};
  cursor_->ScanRecords([&](const std::uint8_t* record) {
    scan_record_ = record;
    visit(record);
  });
}

// Lets the fields read from record bytes the caller holds, under the same conditions as a scan.
// The bytes must have this cursor's record layout and stay valid until visit returns; no copy is
// made.
void TKuraDataSet::ShowScannedRecord(const std::uint8_t* record, TFunctionRef<void()> visit) {
  CheckBrowseMode();
  if (Filtered() || RangeInForce() || CalcFieldsSize() > 0) platform::DatabaseError(std::string(SScanNarrowed));
  struct TShowEnd {
    const std::uint8_t*& record;
    ~TShowEnd() { record = nullptr; }
  } show_end{scan_record_};
  scan_record_ = record;
  visit();
}

// Tells a caller where a field's value lies in the record, so that it can be read without
// GetFieldData. A field that cannot be read this way yields a default-constructed result.
TStoredField TKuraDataSet::StoredFieldOf(std::string_view field_name) {
  const TField& field = *FieldByName(field_name);
  TStoredField stored;
  if (!cursor_ || field.FieldNo() <= 0) return stored;
  // The field reads the value GetFieldData copies out of the record: the
  // cursor's field of its number.
  const TFieldDescriptor& desc = cursor_->GetField(static_cast<std::uint16_t>(field.FieldNo())).Desc;
  TFieldType type = platform::ftUnknown;
  int def_size = 0;
  // A field may have been declared with another type than its column. Reading the raw bytes would
  // then differ from what the field returns, so the types must agree.
  if (!FieldTypeOfEngineType(desc.FieldType, desc.SubType, desc.Size, desc.Decimals, type, def_size) ||
      type != field.DataType())
    return stored;
  TStoredKind kind = TStoredKind::kOther;
  switch (desc.FieldType) {
    case kFieldTypeString: kind = TStoredKind::kText; break;
    case kFieldTypeSmallInt: kind = TStoredKind::kSmallInt; break;
    case kFieldTypeWord: kind = TStoredKind::kWord; break;
    case kFieldTypeInteger:
      kind = IsAutoIncField(desc) ? TStoredKind::kAutoInc : TStoredKind::kInteger;
      break;
    case kFieldTypeRaw4: kind = TStoredKind::kInteger; break;
    case kFieldTypeLargeInt: kind = TStoredKind::kLargeInt; break;
    case kFieldTypeBoolean: kind = TStoredKind::kBoolean; break;
    case kFieldTypeFloat: kind = TStoredKind::kFloat; break;
    case kFieldTypeBCD: kind = TStoredKind::kBCD; break;
    case kFieldTypeDate: kind = TStoredKind::kDate; break;
    case kFieldTypeTime: kind = TStoredKind::kTime; break;
    case kFieldTypeTimestamp: kind = TStoredKind::kDateTime; break;
    // BLOBs, byte fields and structured types have no direct form here.
    default: return stored;
  }
  stored.Kind = kind;
  stored.Offset = desc.Offset;
  // GetFieldData reads a text up to the field's size within the value's
  // bytes.
  if (kind == TStoredKind::kText)
    stored.TextSize = static_cast<std::uint16_t>(
        std::min<int>(std::max(field.Size(), 0), desc.PhysicalSize));
  return stored;
}

// A record being inserted is refused, as nothing is stored for it yet. The engine cursor may have
// moved away from the active record, so it is brought back before the read. Any code other than 0
// counts as no record.
bool TKuraDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != platform::bfCurrent) return false;
  UpdateCursorPos();
  return cursor_->GetCurRecord(buffer, false) == 0;
}

// Chooses the record that field reads and writes work on. A fill row comes before a scanned
// record, and both come before the state, since the dataset stays in browse state during either. A
// null result means that there is no record: GetFieldData then reports no value and SetFieldData
// raises.
TRecordBuffer TKuraDataSet::FieldRecordBuffer() {
  using namespace platform;
  if (fill_row_active_) return fill_row_.data();
  // Read only: a scan runs in browse state, in which no field is written.
  if (scan_record_ != nullptr) return const_cast<TRecordBuffer>(scan_record_);
  switch (State()) {
    case dsBrowse: case dsBlockRead: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: case dsNewValue: return ActiveBuffer();
    case dsSetKey: return key_buffers_[current_key_].empty() ? nullptr : KeyRecord(current_key_);
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return filter_buffer_;
    case dsOldValue: return old_values_.empty() ? nullptr : old_values_.data();
    default: return nullptr;
  }
}

// Returns false for a null value. A null buffer asks merely whether there is a value.
bool TKuraDataSet::GetFieldData(TField& field, void* buffer) {
  TRecordBuffer record = FieldRecordBuffer();
  if (!record) return false;
  if (field.FieldNo() > 0) {
    // Not zeroed: the cursor clears the value's bytes itself.
    std::array<std::uint8_t, kDataSetValueSize> value;
    bool is_null = true;
    cursor_->GetField(static_cast<std::uint16_t>(field.FieldNo()), record, is_null,
                      value.data());
    if (is_null) return false;
    // BLOB contents are not copied here; they are read through a stream from CreateBlobStream.
    if (!buffer || platform::IsBlobFieldType(field.DataType())) return true;
    // A BCD field exchanges its value as a currency, in both directions. SetFieldData turns it
    // back into BCD.
    if (IsBCDField(field)) {
      const platform::TCurrency currency = BCDToCurrency(ReadBcd(value.data()));
      std::memcpy(buffer, &currency, sizeof currency);
    } else if (field.DataType() == platform::ftString || field.DataType() == platform::ftFixedChar) {
      // A text that fills its field has no terminator, so the search stops at the field size. In a
      // field of size 10, Kyoto copies five bytes and puts the terminator at index 5; a full text
      // puts it at index 10, so the caller needs Size() + 1 bytes.
      const std::size_t length =
          ::strnlen(reinterpret_cast<const char*>(value.data()), static_cast<std::size_t>(field.Size()));
      std::memcpy(buffer, value.data(), length);
      static_cast<char*>(buffer)[length] = '\0';
    } else {
      std::memcpy(buffer, value.data(), field.DataSize());
    }
    return true;
  }
  using namespace platform;
  // The states are limited because not every buffer has calculated fields behind its record: the
  // old values and the key buffers end with the stored record.
  switch (State()) {
    case dsBrowse: case dsEdit: case dsInsert: case dsCalcFields: case dsBlockRead:
      return ReadCalcField(record + record_size_, field, buffer);
    default:
      return false;
  }
}

// Writing needs an editing state or an active fill row, which works while the dataset is still in
// browse state. A null buffer stores a null value.
void TKuraDataSet::SetFieldData(TField& field, const void* buffer) {
  using namespace platform;
  const TDataSetState state = State();
  if (state != dsEdit && state != dsInsert && state != dsSetKey && state != dsCalcFields &&
      state != dsFilter && state != dsNewValue && state != dsInternalCalc && !fill_row_active_)
    DatabaseError(std::string(SNotEditing));
  TRecordBuffer record = FieldRecordBuffer();
  if (!record) DatabaseError(std::string(SNotEditing));
  if (state == dsSetKey) {
    // A search key can hold nothing but stored fields, and with an index in force just the fields
    // of that index.
    if (field.FieldNo() <= 0 || (key_field_count_ > 0 && !GetIsIndexField(field)))
      DatabaseError(FormatMessage(SNotIndexField, {field.DisplayName()}));
  }
  if (field.FieldNo() <= 0) {
    WriteCalcField(record + record_size_, field, buffer);
  } else {
    // A calculation may set calculated fields but must not change the stored record it is working
    // from.
    if (state == dsCalcFields) DatabaseError(std::string(SNotEditing));
    // Read-only protects the table's data. Search keys and filters do not change it, so they may
    // set such fields.
    if (field.ReadOnly() && state != dsSetKey && state != dsFilter)
      DatabaseError(FormatMessage(SFieldReadOnly, {field.DisplayName()}));
    // Validation comes before the write, so a value it rejects by raising leaves the record
    // unchanged.
    field.Validate(buffer);
    if (field.FieldKind() != fkInternalCalc) {
      const auto n = static_cast<std::uint16_t>(field.FieldNo());
      if (!buffer) {
        cursor_->PutField(n, record, nullptr);
      } else if (IsBCDField(field)) {
        TCurrency currency;
        std::memcpy(&currency, buffer, sizeof currency);
        TBcd bcd;
        const TFieldDescriptor desc = cursor_->GetFieldDescByNumber(n);
        // The value has to fit the decimals of the column, which the descriptor supplies. A
        // conversion that fails is reported as KURA_MAXVALERR together with the field's name.
        if (!CurrencyToBCD(currency, desc.Decimals, bcd))
          cursor_->CheckFieldError(KURA_MAXVALERR, field.FieldName());
        std::array<std::uint8_t, kBcdRecordSize> bytes{};
        WriteBcd(bcd, bytes.data());
        cursor_->PutField(n, record, bytes.data());
      } else {
        cursor_->PutField(n, record, buffer);
      }
    }
  }
  // No change is announced for calculations, filters and new-value access, nor for a fill row,
  // which is not the active record that listeners know.
  if (state != dsCalcFields && state != dsFilter && state != dsNewValue && !fill_row_active_)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(&field));
}

// Decides whether stored bytes can pass from one record to another without conversion. Fields are
// compared by position, not by name, and offsets may differ because the copy looks up each side's
// own. A text of size 20 against one of size 30 already makes the answer false.
bool TKuraDataSet::RecordsAlike(const TKuraDataSet& source) const {
  if (cursor_ == nullptr || source.cursor_ == nullptr || CalcFieldsSize() != 0 ||
      cursor_->HasCalculatedFields() || source.cursor_->HasCalculatedFields()) {
    return false;
  }
  const std::vector<TCursorField>& to = cursor_->Fields();
  const std::vector<TCursorField>& from = source.cursor_->Fields();
  if (to.size() != from.size()) return false;
  for (std::size_t i = 0; i < to.size(); ++i) {
    const TFieldDescriptor& a = to[i].Desc;
    const TFieldDescriptor& b = from[i].Desc;
    if (a.FieldType != b.FieldType || a.SubType != b.SubType || a.Size != b.Size ||
        a.Decimals != b.Decimals || a.PhysicalSize != b.PhysicalSize || a.CharCase != b.CharCase) {
      return false;
    }
    // A BCD value goes through a currency on its way, a BLOB is a reference
    // into the source's own BLOB file, an auto-increment field is the
    // record's ID.
    if (a.FieldType == kFieldTypeBlob || a.FieldType == kFieldTypeBCD || IsAutoIncField(a)) return false;
  }
  return true;
}

// False has two meanings: the layouts differ and nothing was written, or the copy ran but did not
// take every field. In the second case the record is already marked as modified.
bool TKuraDataSet::CopyRecordFrom(TKuraDataSet& source) {
  using namespace platform;
  if (State() != dsEdit && State() != dsInsert) DatabaseError(std::string(SNotEditing));
  if (!RecordsAlike(source)) return false;
  const bool whole = CopyStoredRecord(source, ActiveBuffer());
  SetModified(true);
  // One event for the whole record replaces a change event for each field.
  DataEvent(deRecordChange, 0);
  return whole;
}

// Expects that RecordsAlike has held for this pair, since it tests neither the cursors nor the
// types.
bool TKuraDataSet::CopyStoredRecord(TKuraDataSet& source, platform::TRecordBuffer to) {
  const platform::TRecordBuffer from = source.FieldRecordBuffer();
  if (from == nullptr) return false;
  const std::vector<TCursorField>& fields = source.cursor_->Fields();
  // The plan is built on the first copy and then reused for each row. Field numbers count from 1,
  // so three fields give 1, 2, 3.
  if (copy_plan_.size() != fields.size()) {
    std::vector<std::uint16_t> numbers(fields.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::uint16_t>(i + 1);
    copy_plan_ = cursor_->PlanStoredFields(numbers);
  }
  copy_from_.resize(fields.size());
  // The source addresses are worked out anew for each row, because the source's current record may
  // be in another buffer by then.
  for (std::size_t i = 0; i < fields.size(); ++i) copy_from_[i] = from + fields[i].Desc.Offset;
  return cursor_->PutStoredFields(to, copy_plan_, copy_from_) == copy_plan_.size();
}

// Starts rows that bypass insert and post. It is refused when a BeforeInsert, OnNewRecord or
// BeforePost handler or CopyOnAppend is set, as the short way would skip their work. False tells
// the caller to append in the ordinary way.
bool TKuraDataSet::BeginFillRow() {
  using namespace platform;
  if (fill_row_active_ || cursor_ == nullptr || !cursor_->InBulkFill() || State() != dsBrowse ||
      BeforeInsert || OnNewRecord || BeforePost || CopyOnAppend) {
    return false;
  }
  // The row needs the full buffer size, since InitRecord also writes the record information behind
  // the calculated fields. The flag is set before ClearFillRow, which raises without it.
  fill_row_.assign(static_cast<std::size_t>(buffer_size_), 0);
  fill_row_active_ = true;
  ClearFillRow();
  return true;
}

// May be called with no row active, as CloseCursor does.
void TKuraDataSet::EndFillRow() noexcept {
  fill_row_active_ = false;
  // The remembered pair must be forgotten here: a cursor opened later can get the same address but
  // have other fields.
  fill_alike_cursor_ = nullptr;
  fill_alike_target_ = nullptr;
  // Swapping with an empty vector gives the memory back, which clear() would not promise.
  std::vector<std::uint8_t>().swap(fill_row_);
}

// AppendFillRow leaves the row's values in place, so a caller that does not set every field has to
// clear between rows, or values of the last row carry over.
void TKuraDataSet::ClearFillRow() {
  if (!fill_row_active_) platform::DatabaseError(std::string(platform::SNotEditing));
  InitRecord(fill_row_.data());
}

bool TKuraDataSet::CopyFillRowFrom(TKuraDataSet& source) {
  if (!fill_row_active_) platform::DatabaseError(std::string(platform::SNotEditing));
  // Asked once per source cursor, not once per row: the layouts of two
  // open cursors do not change.
  if (fill_alike_cursor_ != source.cursor_ || fill_alike_target_ != cursor_) {
    if (!RecordsAlike(source)) return false;
    fill_alike_cursor_ = source.cursor_;
    fill_alike_target_ = cursor_;
  }
  return CopyStoredRecord(source, fill_row_.data());
}

// The required-field check reads through the fields and so sees the fill row. The row goes
// straight to the cursor without Post, and stays active for the next one.
void TKuraDataSet::AppendFillRow() {
  if (!fill_row_active_) platform::DatabaseError(std::string(platform::SNotEditing));
  CheckRequiredFields();
  cursor_->AppendRecord(fill_row_.data(), true);
}

void TKuraDataSet::SetStateFieldValue(platform::TDataSetState state, TField& field,
                                      const platform::TVariant& value) {
  // Old values are a snapshot for comparison; they can be read but not set.
  if (state == platform::dsOldValue)
    platform::DatabaseError(platform::FormatMessage(SFieldReadOnly, {field.DisplayName()}));
  platform::TDataSet::SetStateFieldValue(state, field, value);
}

// An unknown field number gives an empty buffer and 0. The buffer is cut to the bytes really read,
// so a short read leaves no zeros at the end.
int TKuraDataSet::GetBlobFieldData(int field_no, platform::TBytes& buffer) {
  buffer.clear();
  TField* field = Fields().FieldByNumber(field_no);
  if (!field) return 0;
  TKuraBlobStream stream(*field, platform::bmRead);
  buffer.resize(static_cast<std::size_t>(stream.Size()));
  if (!buffer.empty()) buffer.resize(static_cast<std::size_t>(stream.Read(buffer.data(), static_cast<std::int64_t>(buffer.size()))));
  return static_cast<int>(buffer.size());
}

// The caller owns the stream. It works on the field's current record, so the dataset should stay
// on that record while the stream is in use.
std::unique_ptr<platform::TStream> TKuraDataSet::CreateBlobStream(TField& field,
                                                                  platform::TBlobStreamMode mode) {
  using namespace platform;
  if (!IsBlobFieldType(field.DataType()))
    DatabaseError(FormatMessage(SNotBlobField, {field.DisplayName()}));
  return std::make_unique<TKuraBlobStream>(field, mode);
}

void TKuraDataSet::CloseBlob(TField& field) {
  TRecordBuffer record = FieldRecordBuffer();
  if (record && cursor_ && field.FieldNo() > 0)
    cursor_->FreeBlob(static_cast<std::uint16_t>(field.FieldNo()), record, false);
}

// ---- Positions ----

void TKuraDataSet::InternalFirst() { cursor_->SetToBegin(); }
void TKuraDataSet::InternalLast() { cursor_->SetToEnd(); }

void TKuraDataSet::InternalGotoBookmark(const void* bookmark) {
  // The engine leaves the cursor on a neighbour of a record that is gone or,
  // in index order, has another key: a caller going back to the record to
  // change it must not act on that neighbour. The record shown stays.
  if (!cursor_->SetToBookmark(static_cast<const std::uint8_t*>(bookmark))) {
    // The failed search has already moved the engine cursor. This must be noted before the
    // exception leaves, so that the dataset does not take the neighbour for its active record.
    CursorPosChanged();
    Check(KURA_RECNOTFOUND);
  }
}

// Unlike InternalGotoBookmark, this ignores the result: when the record is gone, the neighbour is
// accepted as the position.
void TKuraDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  cursor_->SetToBookmark(buffer + bookmark_offset_);
}

// A bookmark of another length cannot belong to this cursor's key and is refused unread. The test
// really moves the engine cursor, which is why the position is declared changed first.
bool TKuraDataSet::BookmarkValid(const platform::TBookmark& bookmark) {
  if (!cursor_ || static_cast<int>(bookmark.size()) != BookmarkSize) return false;
  CursorPosChanged();
  return cursor_->SetToBookmark(bookmark.data());
}

// A missing or empty bookmark sorts after an existing one, and two missing ones are equal. Without
// a cursor, existing bookmarks cannot be told apart and count as equal.
int TKuraDataSet::CompareBookmarks(const platform::TBookmark* a, const platform::TBookmark* b) {
  const bool a_null = !a || a->empty(), b_null = !b || b->empty();
  if (a_null && b_null) return 0;
  if (a_null) return 1;
  if (b_null) return -1;
  if (!cursor_) return 0;
  const int result = cursor_->CompareBookmarks(a->data(), b->data());
  // The cursor's result 2 is reported as equal too.
  return result == 2 ? 0 : result;
}

int TKuraDataSet::GetRecordCount() {
  CheckActive();
  return cursor_ ? static_cast<int>(cursor_->GetRecordCount()) : 0;
}

// The number comes from the buffer and not from the cursor, which may stand elsewhere. An empty
// dataset and a new record both give -1.
int TKuraDataSet::GetRecNo() {
  TRecordBuffer buffer = State() == platform::dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (!buffer || (State() == platform::dsBrowse && IsEmpty())) return -1;
  return BufferRecordNumber(buffer);
}

void TKuraDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  // Moving to the record already shown fires no scroll events and reads nothing again.
  if (value == GetRecNo()) return;
  DoBeforeScroll();
  CursorPosChanged();
  // This moves just the engine cursor; Resync then refills the record buffers around the new
  // position.
  cursor_->SetToRecNo(static_cast<std::uint32_t>(value));
  Resync(platform::rmCenter);
  DoAfterScroll();
}

bool TKuraDataSet::IsSequenced() {
  if (!cursor_) return false;
  return !cursor_->UsesRecordOrder() && !(cursor_->ResultTable() && cursor_->QuerySource());
}

bool TKuraDataSet::GetCanModify() { return cursor_ && !cursor_->ReadOnly(); }

bool TKuraDataSet::GetIsIndexField(const TField& field) {
  for (int i = 0; i < key_field_count_; ++i)
    if (key_field_numbers_[i] == field.FieldNo()) return true;
  return false;
}

// The text is passed on without conversion. memmove allows overlapping buffers, and the extra byte
// is the terminator, which the returned length leaves out.
int TKuraDataSet::Translate(const char* source, char* dest, bool to_oem) {
  (void)to_oem;
  const std::size_t length = std::strlen(source);
  if (dest != source) std::memmove(dest, source, length + 1);
  return static_cast<int>(length);
}

// ---- Editing ----

void TKuraDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  (void)append;
  cursor_->AppendRecord(buffer, true);
}

// Every state other than dsEdit appends, so an insert becomes a new record, while an edit changes
// the stored one and gives up its lock.
void TKuraDataSet::InternalPost() {
  if (State() == platform::dsEdit) {
    cursor_->ModifyRecord(ActiveBuffer(), {.ReleaseLock = true, .Reposition = true});
  } else {
    cursor_->AppendRecord(ActiveBuffer(), true);
  }
}

void TKuraDataSet::InternalDelete() { cursor_->DeleteRecord(ActiveBuffer(), true); }

// The record is read again before editing, so the edit starts from what is stored now. The old
// values are taken after that read and before any change; they cover the stored record alone,
// which is all old_values_ has room for.
void TKuraDataSet::InternalEdit() {
  Check(cursor_->GetCurRecord(ActiveBuffer(), true));
  std::memcpy(old_values_.data(), ActiveBuffer(), record_size_);
}

void TKuraDataSet::InternalCancel() {
  // An insert has no stored record to let go of, so this step is for edits.
  if (State() == platform::dsEdit) cursor_->CancelRecord();
  // A remote engine from 31100 on releases the BLOBs of this record alone; in the other cases all
  // open BLOBs of the cursor are released.
  if (cursor_->IsRemote() && cursor_->GetServerEngineVersion() >= 31100)
    cursor_->FreeRecordBlobs(ActiveBuffer());
  else
    cursor_->FreeAllBlobs({.All = true});
}

void TKuraDataSet::InternalRefresh() { cursor_->Refresh(); }

// With CopyOnAppend the new record starts as a copy of the current one, and that copy also becomes
// its old values. Otherwise the old values are zeroed, so none remain from an earlier edit. Both
// happen before the base class step, which then sees the finished record.
void TKuraDataSet::DoOnNewRecord() {
  if (CopyOnAppend) {
    Check(cursor_->CloneCurRecord(ActiveBuffer()));
    std::memcpy(old_values_.data(), ActiveBuffer(), record_size_);
  } else {
    std::fill(old_values_.begin(), old_values_.end(), 0);
  }
  platform::TDataSet::DoOnNewRecord();
}

// In dsSetKey, posting accepts the search key and writes no record; Cancel drops the key in the
// same way.
void TKuraDataSet::Post() {
  if (State() == platform::dsSetKey) {
    PostKeyBuffer(true);
    return;
  }
  platform::TDataSet::Post();
}

void TKuraDataSet::Cancel() {
  if (State() == platform::dsSetKey) {
    PostKeyBuffer(false);
    return;
  }
  platform::TDataSet::Cancel();
}

// ---- The database dataset ----

TKuraDBDataSet::TKuraDBDataSet(platform::TComponent* owner) : TKuraDataSet(owner) {
  AnnounceInsert();
}

// Closing here lets this class's CloseCursor run, which also releases the database. The loop then
// releases flags set for other reasons, lowest first: with bits 0 and 2 set it takes 0, then 2.
TKuraDBDataSet::~TKuraDBDataSet() {
  CloseOnDestroy();
  while (db_flags_ != 0) {
    int flag = 0;
    while ((db_flags_ & (1u << flag)) == 0) ++flag;
    // A dataset being freed cannot raise: a flag whose release fails is
    // cleared all the same.
    DropFailure([&] { SetDBFlag(flag, false); });
    // SetDBFlag normally clears the bit itself. Clearing it again makes sure that the loop ends
    // after a failed release.
    db_flags_ &= ~(1u << flag);
  }
}

// Once a database is attached its session counts, whatever name is set here. Before that the
// session is looked up by name, and the result can be null.
TKuraSession* TKuraDBDataSet::DBSession() const {
  return database_ ? database_->Session() : SessionList().FindSession(session_name_);
}

TDataDirectory* TKuraDBDataSet::DirectoryHandle() const {
  return database_ ? database_->Handle() : nullptr;
}

void TKuraDBDataSet::SetDatabaseName(const std::string& name) {
  std::string value = name;
  // Both kinds of slash name the same database, so data/sales is stored and compared as
  // data\sales.
  std::replace(value.begin(), value.end(), '/', '\\');
  // While a form is being loaded, the checks are skipped and the name is simply taken over.
  if ((ComponentState() & platform::csLoading) == 0) {
    if (value == database_name_) return;
    CheckInactive();
    if (database_) platform::DatabaseError(std::string(SDatabaseOpen));
  }
  database_name_ = value;
  in_memory_ = platform::SameName(value, "Memory");
  DataEvent(platform::dePropertyChange, 0);
}

void TKuraDBDataSet::SetSessionName(const std::string& name) {
  CheckInactive();
  session_name_ = name;
  DataEvent(platform::dePropertyChange, 0);
}

// Each flag is one reason to keep the database open. The first flag set opens and attaches it,
// further ones just add a bit, and clearing the last one detaches and closes it. Setting flags 0
// and 2 and clearing 0 leaves it open until 2 is cleared. Clearing a flag that is not set does
// nothing.
void TKuraDBDataSet::SetDBFlag(int flag, bool value) {
  const unsigned bit = 1u << flag;
  if (value) {
    if (db_flags_ == 0) {
      TKuraSession* named = SessionList().FindSession(session_name_);
      // A database component may still sit in the default session although this dataset names
      // another. If the named session has no such database, the component is moved there, provided
      // it is neither temporary nor connected; otherwise OpenDatabase below would not find it in
      // that session.
      if (named && named != &DefaultSession() && !named->FindDatabase(database_name_)) {
        TKuraDatabase* moving = DefaultSession().FindDatabase(database_name_);
        if (moving && !moving->Temporary() && !moving->Connected())
          moving->SetSessionName(named->SessionName());
      }
      TKuraSession* session = SessionList().GetSession(session_name_);
      database_ = session->OpenDatabase(database_name_, Owner());
      database_->AddDataSet(this);
    }
    // The bit is set after the open has succeeded, so a failed open does not leave a flag behind.
    db_flags_ |= bit;
    return;
  }
  if ((db_flags_ & bit) == 0) return;
  db_flags_ &= ~bit;
  if (db_flags_ != 0 || !database_) return;
  TKuraDatabase* database = database_;
  // The dataset lets go of the database before detaching from it, so code that runs during the
  // removal or the close sees no database here.
  database_ = nullptr;
  database->RemoveDataSet(this);
  if (TKuraSession* session = database->Session()) session->CloseDatabase(database);
}

// The database has to be open first, because before that DirectoryHandle has no directory to offer
// for creating the cursor. Flag 0 stands for the open cursor.
void TKuraDBDataSet::OpenCursor(bool info_query) {
  SetDBFlag(0, true);
  try {
    TKuraDataSet::OpenCursor(info_query);
  } catch (...) {
    // The open's own failure is the one to report.
    DropFailure([&] { SetDBFlag(0, false); });
    throw;
  }
}

// The reverse order of opening: the cursor goes while its database is still attached, then flag 0
// is released. The flag is released after a failed close too, so the database is not held open by
// it.
void TKuraDBDataSet::CloseCursor() {
  try {
    TKuraDataSet::CloseCursor();
  } catch (...) {
    // The close's own failure is the one to report.
    DropFailure([&] { SetDBFlag(0, false); });
    throw;
  }
  SetDBFlag(0, false);
}

}  // namespace kura
