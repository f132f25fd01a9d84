// The cursor's own copies of the table's field descriptors: made at open,
// replaced for result tables, remote field lists and clones, with calculated
// fields placed after the record and every field's origin filled in.

#include <algorithm>
#include <cstring>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/field_conversion.h"
#include "engine/storage/cursor/blob_buffer.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/table/table_definition_checks.h"
#include "platform/os/cp932.h"

namespace kura {

namespace {

// The descriptor bytes Desc does not describe: the pointer value of the
// calculated field's tree (248 to 252) and the reserved tail after the
// origin database.
constexpr std::size_t kPointerBytesStart = 248;
// The end is exclusive, as std::copy takes it.
constexpr std::size_t kPointerBytesEnd = 253;
// First byte of the reserved tail. StoreDesc carries everything from here to the end of the image
// over unchanged.
constexpr std::size_t kDescribedEnd = 359 + 1 + kFieldOriginLength;
// The record buffer size is kept in 16 bits.
constexpr std::uint32_t kMaxRecordBufferSize = 65535;

// An origin has a fixed length in the descriptor, and a joined table and field name or a database
// path can be longer, so both are cut here first.
std::string CutOrigin(std::string_view text) { return platform::Cp932Cut(text, kFieldOriginLength); }

// A field's stored bytes copied into a value. Most fields are a few bytes,
// read for record after record in a scan: a copy of unknown length becomes
// a string instruction whose start-up costs more than the bytes.
inline void CopyStoredFieldBytes(std::uint8_t* out, const std::uint8_t* in, std::size_t n) {
  // Two overlapping 8-byte moves cover every length from 8 to 16. With n = 10 the first takes
  // bytes 0 to 7 and the second bytes 2 to 9. A shorter n must not come here, since in + n - 8
  // would lie before the field.
  if (n >= 8 && n <= 16) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, in, 8);
    std::memcpy(&tail, in + n - 8, 8);
    std::memcpy(out, &head, 8);
    std::memcpy(out + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    // The same with 4-byte moves: n = 6 takes bytes 0 to 3 and 2 to 5.
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, in, 4);
    std::memcpy(&tail, in + n - 4, 4);
    std::memcpy(out, &head, 4);
    std::memcpy(out + n - 4, &tail, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  } else {
    std::memcpy(out, in, n);
  }
}

}  // namespace

// Keeps the raw image beside the decoded descriptor, because StoreDesc later needs the bytes the
// descriptor does not describe. The tree is copied so that the field owns its own, and
// Desc.Expression only points at it. Without an expression that pointer becomes null, whatever the
// decoding gave.
TCursorField TCursorField::FromImage(const std::uint8_t* image, const TExpToken* expression) {
  TCursorField field;
  std::memcpy(field.Stored.data(), image, kFieldDescriptorSize);
  field.Desc = DecodeFieldDescriptor(image);
  if (expression != nullptr) field.Expression.reset(CopyExpressionTree(expression));
  field.Desc.Expression = field.Expression.get();
  return field;
}

// Brings the image in line with Desc after a change. The old image is saved first, since encoding
// writes over it, and the two undescribed ranges are then put back.
void TCursorField::StoreDesc() {
  const TFieldDescriptorImage kept = Stored;
  EncodeFieldDescriptor(Desc, Stored.data());
  std::copy(kept.begin() + kPointerBytesStart, kept.begin() + kPointerBytesEnd,
            Stored.begin() + kPointerBytesStart);
  std::copy(kept.begin() + kDescribedEnd, kept.end(), Stored.begin() + kDescribedEnd);
}

// Field numbers start at 1, so with three fields 3 gives fields_[2], while 0 and 4 raise the range
// error.
const TCursorField& TDataCursor::GetField(std::uint16_t n) const {
  if (n == 0 || n > fields_.size()) {
    RaiseEngineError(KURA_OUTOFRANGE, {.database = DatabaseName(), .table = table_name_,
                                       .field = std::to_string(n)});
  }
  return fields_[n - 1];
}

void TDataCursor::FreeFieldDescriptors() { fields_.clear(); }

// Only ever sets flags. CopyFieldDescriptors clears them before it passes the fields through here
// one by one.
void TDataCursor::DeriveFieldFlags(const TFieldDescriptor& desc) {
  if (IsAutoIncField(desc)) has_auto_inc_field_ = true;
  if (desc.Required != 0 || !desc.MinValue.empty() || !desc.MaxValue.empty()) {
    has_validity_checks_ = true;
  }
  if (!desc.DefaultValue.empty()) has_defaults_ = true;
}

// Changes Desc alone; the callers encode it into the stored image afterwards.
void TDataCursor::SetOrigin(TCursorField& field) const {
  TFieldDescriptor& d = field.Desc;
  d.Origin = CutOrigin(table_name_ + "." + d.Name);
  d.SourceField = d.FieldNumber;
  d.SourceDatabase = CutOrigin(Session().ServerSide() ? directory_->Name() : directory_->Path());
}

// Each calculated field takes its size plus one leading byte that tells NULL from a value. With a
// record length of 100 and calculated sizes 4 and 20, the offsets are 100 and 105 and the buffer
// size becomes 126.
void TDataCursor::LayOutCalculatedFields(std::vector<TCursorField>& fields) {
  // Calculated fields go after the record, however often the fields are
  // replaced.
  std::uint32_t size = table_ != nullptr ? table_->GetRecordLength() : record_buffer_size_;
  bool calculated = false;
  for (TCursorField& field : fields) {
    if (field.Desc.Calculated == 0) continue;
    // Tested in 32 bits before the offset and the buffer size are narrowed to 16; a total of
    // exactly 65535 still passes.
    if (size + field.Desc.PhysicalSize + 1 > kMaxRecordBufferSize) RaiseCursorError(KURA_RECTOOBIG);
    calculated = true;
    field.Desc.Offset = static_cast<std::uint16_t>(size);
    size += field.Desc.PhysicalSize + 1u;
  }
  record_buffer_size_ = static_cast<std::uint16_t>(size);
  has_calculated_fields_ = calculated;
}

void TDataCursor::CopyFieldDescriptors() {
  has_validity_checks_ = has_defaults_ = has_calculated_fields_ = has_auto_inc_field_ = false;
  fields_.clear();
  fields_.reserve(field_count_);
  for (std::uint16_t n = 1; n <= field_count_; ++n) {
    TCursorField field;
    field.Desc = table_->GetFieldDesc(n);
    // The new field holds no tree of its own, so it must not keep a pointer to one held elsewhere.
    field.Desc.Expression = nullptr;
    DeriveFieldFlags(field.Desc);
    // A plain table is its own origin. A result table gets only its source field number, and with
    // QuerySource set even that stays as the table's descriptor has it.
    if (!open_mode_.ResultTable) {
      SetOrigin(field);
    } else if (!open_mode_.QuerySource) {
      field.Desc.SourceField = field.Desc.FieldNumber;
    }
    EncodeFieldDescriptor(field.Desc, field.Stored.data());
    fields_.push_back(std::move(field));
  }
}

// Everything is built and checked in local copies, and fields_ is replaced last. A refused
// definition therefore leaves the current fields in place, and the span may even refer to them.
void TDataCursor::AssignFieldDefs(std::span<const TCursorField> fields, std::uint16_t limit) {
  const std::size_t count = std::min<std::size_t>(fields.size(), limit);
  std::vector<TFieldDescriptor> checked;
  checked.reserve(count);
  for (std::size_t i = 0; i < count; ++i) checked.push_back(fields[i].Desc);
  const std::string database = DatabaseName();
  ValidateFieldDefinitions({database, table_name_}, language_id_, sort_id_, true, checked, false);

  std::vector<TCursorField> copies;
  copies.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    TCursorField copy = TCursorField::FromImage(fields[i].Stored.data(), fields[i].Expression.get());
    copy.Desc = checked[i];
    // The assignment above brought in the source field's tree pointer, so it is turned to the
    // copy's own tree.
    copy.Desc.Expression = copy.Expression.get();
    copies.push_back(std::move(copy));
  }
  // The layout sets new offsets, so the images are encoded only after it.
  LayOutCalculatedFields(copies);
  for (TCursorField& copy : copies) copy.StoreDesc();
  fields_ = std::move(copies);
  field_count_ = static_cast<std::uint16_t>(count);
}

void TDataCursor::SetFieldOrigins() {
  LayOutCalculatedFields(fields_);
  for (TCursorField& field : fields_) {
    SetOrigin(field);
    field.StoreDesc();
  }
}

// Sorts only when the primary slot is active and the table has no primary index; otherwise it
// returns without an error. Exclusive use is checked first, so it is demanded even when nothing
// would be sorted.
void TDataCursor::SortRecords(const TSortRequest& request) {
  CheckExclusive();
  if (index_position_.ActiveIndexNumber != kPrimaryIndexSlot || !table_->GetNoPrimaryIndex())
    return;
  table_->SortRecords(request);
}

// ---------------------------------------------------------------------------
// Calculated fields

void TDataCursor::CalculateFields(std::uint8_t* record) {
  if (!has_calculated_fields_) return;
  for (const TCursorField& field : fields_) {
    if (field.Desc.Calculated == 0 || field.Expression == nullptr) continue;
    // The evaluation returns a tree of its own, and the holder frees it at the end of each turn.
    TExpTreeHolder value(
        EvaluateExpression(field.Expression.get(), record, this, language_id_, sort_id_));
    StoreFieldValue(record, field.Desc, *value);
  }
}

void TDataCursor::StoreFieldValue(std::uint8_t* record, const TFieldDescriptor& field,
                                  const TExpToken& value) {
  if (value.IsNull != 0) {
    WriteFieldValue(field, record, nullptr, false);
    return;
  }
  // A BLOB value would need a BLOB of its own in the file.
  if (field.FieldType == kFieldTypeBlob) RaiseFieldError(KURA_INVALIDFLDTYPE, field.Name);
  // The buffer starts zeroed and the copy is bounded by all three sizes, so a short value is
  // followed by zeros and a long one cannot run over.
  std::array<std::uint8_t, kValueBufferSize> buffer{};
  std::memcpy(buffer.data(), value.Value.data(),
              std::min<std::size_t>({value.Value.size(), value.ValueSize, buffer.size()}));
  // Conversion works in place in the buffer and is skipped when the types already agree. The
  // source size is passed in 8 bits, so a value of 300 bytes is announced as 255.
  if (value.DataType != field.FieldType &&
      !ConvertFieldValue(value.DataType, static_cast<std::uint8_t>(std::min<std::uint32_t>(value.ValueSize, 255)),
                         value.Scale, field.FieldType, field.PhysicalSize,
                         field.PhysicalDecimals, buffer.data())) {
    RaiseFieldError(KURA_INVALIDFLDTYPE, field.Name);
  }
  // Stored as PutField stores a value (texts trimmed and cased, an empty
  // text as NULL), without recomputing the calculated fields again.
  WriteFieldValue(field, record, buffer.data(), false);
}

// Binds a column name to the table's field number and type. False means the name is unknown here
// or no table is open, and the node is then left unchanged.
bool TDataCursor::ResolveColumn(TExpToken& node) {
  // Filter texts name the table's own fields.
  if (table_ == nullptr) return false;
  const std::uint16_t n = table_->GetFieldNumber(node.ColumnName);
  if (n == 0) return false;
  const TFieldDescriptor& field = table_->GetFieldDesc(n);
  node.FieldNumber = n;
  node.DataType = field.FieldType;
  node.SubType = field.SubType;
  node.ValueSize = field.PhysicalSize;
  node.Scale = field.PhysicalDecimals;
  node.TableName.clear();
  return true;
}

// Takes the number as ResolveColumn set it, so it counts the table's fields. ReadCursorFieldValue
// counts the cursor's own list, which may be ordered differently.
void TDataCursor::ReadColumnValue(const std::uint8_t* record, TExpToken& result) {
  ReadFieldValueInto(ColumnFieldDesc(result.FieldNumber), record, result);
}

const TFieldDescriptor& TDataCursor::ColumnFieldDesc(std::uint16_t n) const {
  // Column numbers are the table's (ResolveColumn): a cursor given the
  // columns of a query lists them in another order.
  return table_ != nullptr && n <= table_->GetFieldCount() ? table_->GetFieldDesc(n) : GetField(n).Desc;
}

void TDataCursor::ReadCursorFieldValue(std::uint16_t n, const std::uint8_t* record, TExpToken& result) {
  result.FieldNumber = n;
  ReadFieldValueInto(GetField(n).Desc, record, result);
}

// Fills the token with the field's value from the record, or marks it NULL when there is no
// record. A call made while another is still running returns at once and leaves its token
// untouched.
void TDataCursor::ReadFieldValueInto(const TFieldDescriptor& field, const std::uint8_t* record,
                                     TExpToken& result) {
  if (calculating_) return;
  calculating_ = true;
  // Clears the flag on every way out, raised errors included; otherwise all later reads would
  // return without a value.
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{calculating_};
  // The value of an auto-increment field is the record's ID, so it is NULL only when there is no
  // record.
  if (IsAutoIncField(field)) {
    result.SetValueSize(4);
    std::fill(result.Value.begin(), result.Value.end(), 0);
    result.IsNull = record == nullptr ? 1 : 0;
    if (record != nullptr) std::memcpy(result.Value.data(), record + kRecordIDOffset, 4);
    return;
  }
  result.SetValueSize(field.PhysicalSize);
  std::fill(result.Value.begin(), result.Value.end(), 0);
  // The byte at the field's offset is 0 for NULL, and the value starts one byte after it.
  result.IsNull = record == nullptr || record[field.Offset] == 0 ? 1 : 0;
  if (result.IsNull != 0) return;
  const std::uint8_t* value = record + field.Offset + 1;
  if (field.FieldType == kFieldTypeBlob) {
    const bool memo = field.SubType == kSubTypeMemo;
    // A record being edited may hold the BLOB open: its value is the open one.
    if (const auto reference = static_cast<std::int32_t>(GetU32(value)); reference < 0) {
      // An open BLOB is referred to by its negated handle: a stored -3 looks up open BLOB 3.
      const TBlobBuffer* open = IsValidBlobHandle(reference) ? FindOpenBlob(-reference) : nullptr;
      if (open == nullptr) RaiseCursorError(KURA_INVALIDBLOBHANDLE);
      // A memo gets one byte more, left zero by the fill below as the end of the text, so 10 bytes
      // of memo give a size of 11.
      result.SetValueSize(open->GetSize() + (memo ? 1u : 0u));
      std::fill(result.Value.begin(), result.Value.end(), 0);
      if (open->GetSize() > 0) std::memcpy(result.Value.data(), open->GetData(), open->GetSize());
      return;
    }
    // The whole BLOB, read through a handle of its own.
    TBlobBuffer blob(&blobs_);
    blob.SetFieldNumber(result.FieldNumber);
    blob.SetFirstBlock(GetU32(value));
    blob.SetBlobID(GetBlobId(record, field));
    blob.SetRecordNumber(GetRecordLink(record));
    // A first block of 0 means there is nothing to read, and the value stays empty.
    if (blob.GetFirstBlock() != 0) blob.Load();
    result.SetValueSize(blob.GetSize() + (memo ? 1u : 0u));
    std::fill(result.Value.begin(), result.Value.end(), 0);
    if (blob.GetSize() > 0) std::memcpy(result.Value.data(), blob.GetData(), blob.GetSize());
    return;
  }
  CopyStoredFieldBytes(result.Value.data(), value, field.PhysicalSize);
  if (field.FieldType == kFieldTypeString) {
    // A text that fills its field has no zero byte, so the search is bounded by the field size. In
    // a field of 12, "abc" gives a value size of 4, and a full text gives 13, for which the buffer
    // may have to grow.
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(value, 0, field.PhysicalSize));
    const std::uint32_t length =
        end == nullptr ? field.PhysicalSize : static_cast<std::uint32_t>(end - value);
    result.ValueSize = length + 1;
    if (result.Value.size() < result.ValueSize) result.SetValueSize(length + 1);
  }
}

}  // namespace kura
