// Field values of record buffers, read and written through the cursor's or
// the table's descriptors, and the descriptor and header look-ups the SQL
// engine and table maintenance make through a cursor.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/foundation/collation.h"
#include "engine/storage/files/blob_layout.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/name_text.h"
#include "engine/storage/files/record.h"

namespace kura {

namespace {

// The longest text a string value may hand over (a short string's bytes).
constexpr std::size_t kMaxTextValue = 250;
constexpr std::size_t kBlobReferenceSize = 4;

void ReadFieldValue(const TFieldDescriptor& field, const std::uint8_t* record, bool& is_null,
                    void* value) {
  const bool auto_inc = IsAutoIncField(field);
  is_null = !auto_inc && record[field.Offset] == 0;
  if (value == nullptr) return;
  auto* out = static_cast<std::uint8_t*>(value);
  std::memset(out, 0, field.PhysicalSize);
  if (auto_inc) {
    std::memcpy(out, record + kRecordIDOffset, 4);
  } else if (field.FieldType == kFieldTypeBlob) {
    std::memcpy(out, record + field.Offset + 1, kBlobReferenceSize);
  } else {
    std::memcpy(out, record + field.Offset + 1, field.PhysicalSize);
  }
}

// A field's size as the compiler cannot bound it. A size it knows to be
// below 256 has its copies and clearings made inline with string
// instructions whose start costs more than the few bytes most fields have
// (a value is written for every field of every record posted); the
// library's own routines are quicker for them.
std::size_t UnboundedFieldSize(std::size_t size) {
  asm("" : "+r"(size));
  return size;
}

// The longest prefix of the first `limit` bytes of `text` that ends on a
// whole character: a cut never keeps the lead byte of a character without
// its trail byte.
std::size_t WholeCharacterLength(std::uint16_t language_id, const char* text, std::size_t length,
                                 std::size_t limit) {
  if (length <= limit) return length;
  std::size_t pos = 0;
  while (pos < limit) {
    const std::size_t width =
        IsLanguageLeadByte(language_id, static_cast<unsigned char>(text[pos])) ? 2 : 1;
    if (pos + width > limit) break;
    pos += width;
  }
  return pos;
}

// A copy of a fixed field's flag and value: the common sizes inline, as
// a call to the library's copy costs more than the few bytes.
void CopyStoredBytes(std::uint8_t* to, const std::uint8_t* from, std::size_t size) {
  switch (size) {
    case 3:
      std::memcpy(to, from, 3);
      return;
    case 5:
      std::memcpy(to, from, 5);
      return;
    case 9:
      std::memcpy(to, from, 9);
      return;
    default:
      std::memcpy(to, from, UnboundedFieldSize(size));
  }
}

}  // namespace

void TDataCursor::RaiseFieldError(std::uint16_t code, std::string_view field) const {
  RaiseEngineError(code, {.database = DatabaseName(), .table = table_name_,
                          .field = std::string(field)});
}

const TFieldDescriptor& TDataCursor::CursorFieldDesc(std::uint16_t n) const {
  // While restructuring, the new definitions carry the numbers of the
  // fields they come from.
  if (!restructuring_) return GetField(n).Desc;
  for (const TCursorField& field : fields_) {
    if (field.Desc.FieldNumber == n) return field.Desc;
  }
  RaiseFieldError(KURA_OUTOFRANGE, std::to_string(n));
}

// ---------------------------------------------------------------------------
// Values

void TDataCursor::GetField(std::uint16_t n, const std::uint8_t* record, bool& is_null,
                           void* value) {
  ReadFieldValue(CursorFieldDesc(n), record, is_null, value);
}

void TDataCursor::GetTableField(std::uint16_t n, const std::uint8_t* record, bool& is_null,
                                void* value) const {
  const TFieldDescriptor field = GetTableFieldDescByNumber(n);
  ReadFieldValue(field, record, is_null, value);
}

void TDataCursor::PutField(std::uint16_t n, std::uint8_t* record, const void* value, bool force,
                           bool blob_flag) {
  const TFieldDescriptor& field = CursorFieldDesc(n);
  if (field.Calculated != 0) {
    if (force) WriteFieldValue(field, record, value, blob_flag);
    return;
  }
  WriteFieldValue(field, record, value, blob_flag);
  CalculateFields(record);
}

void TDataCursor::PutFields(std::uint8_t* record, std::span<const std::uint16_t> fields,
                            std::span<const void* const> values) {
  if (fields.size() != values.size()) RaiseFieldError(KURA_OUTOFRANGE, std::to_string(values.size()));
  // Calculated fields are worked out after each value, as PutField does:
  // one may depend on a value that is not yet written.
  if (has_calculated_fields_ || restructuring_) {
    for (std::size_t i = 0; i < fields.size(); ++i) PutField(fields[i], record, values[i]);
    return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const TFieldDescriptor& field = GetField(fields[i]).Desc;
    if (field.Calculated == 0) WriteFieldValue(field, record, values[i], false);
  }
}

std::vector<TDataCursor::TStoredFieldWrite> TDataCursor::PlanStoredFields(
    std::span<const std::uint16_t> fields) const {
  const bool one_by_one = has_calculated_fields_ || restructuring_;
  std::vector<TStoredFieldWrite> plan;
  plan.reserve(fields.size());
  for (const std::uint16_t n : fields) {
    const TFieldDescriptor& field = one_by_one ? CursorFieldDesc(n) : GetField(n).Desc;
    TStoredFieldWrite write;
    write.Field = n;
    write.Offset = field.Offset;
    write.Size = field.PhysicalSize;
    write.Text = field.FieldType == kFieldTypeString;
    const std::size_t room = field.PhysicalSize > 0 ? field.PhysicalSize - 1u : 0u;
    write.Limit = static_cast<std::uint16_t>(std::min(room, kMaxTextValue));
    if (one_by_one) {
      write.Kind = TStoredFieldWrite::kByPutField;
    } else if (field.Calculated != 0) {
      write.Kind = TStoredFieldWrite::kSkipped;
    } else if (IsAutoIncField(field) || field.FieldType == kFieldTypeBlob ||
               (write.Text && (field.CharCase == kCharCaseLower || field.CharCase == kCharCaseUpper))) {
      write.Kind = TStoredFieldWrite::kByWrite;
    } else if (write.Text) {
      write.Kind = TStoredFieldWrite::kText;
    } else if (field.FieldType == kFieldTypeBoolean) {
      write.Kind = TStoredFieldWrite::kBoolean;
    } else {
      write.Kind = TStoredFieldWrite::kFixed;
    }
    plan.push_back(write);
  }
  return plan;
}

std::size_t TDataCursor::PutStoredFields(std::uint8_t* record, std::span<const std::uint16_t> fields,
                                         std::span<const std::uint8_t* const> stored) {
  if (fields.size() != stored.size()) RaiseFieldError(KURA_OUTOFRANGE, std::to_string(stored.size()));
  return PutStoredFields(record, PlanStoredFields(fields), stored);
}

std::size_t TDataCursor::PutStoredFields(std::uint8_t* record, std::span<const TStoredFieldWrite> plan,
                                         std::span<const std::uint8_t* const> stored) {
  if (plan.size() != stored.size()) RaiseFieldError(KURA_OUTOFRANGE, std::to_string(stored.size()));
  for (std::size_t i = 0; i < plan.size(); ++i) {
    const TStoredFieldWrite& write = plan[i];
    const std::uint8_t* from = stored[i];
    const void* value = from == nullptr || from[0] == 0 ? nullptr : from + 1;
    // The text's length as the write measures it, once.
    const std::size_t length =
        write.Text && value != nullptr ? ::strnlen(static_cast<const char*>(value), write.Limit + 1u) : 0;
    if (length > write.Limit) return i;
    std::uint8_t* place = record + write.Offset;
    const std::size_t size = UnboundedFieldSize(write.Size);
    if (value == nullptr && write.Kind >= TStoredFieldWrite::kText) {
      // A NULL this path writes itself: no flag and no bytes.
      place[0] = 0;
      std::memset(place + 1, 0, size);
      continue;
    }
    switch (write.Kind) {
      case TStoredFieldWrite::kByPutField:
        PutField(write.Field, record, value);
        break;
      case TStoredFieldWrite::kSkipped:
        break;
      case TStoredFieldWrite::kByWrite:
        WriteFieldValue(GetField(write.Field).Desc, record, value, false);
        break;
      case TStoredFieldWrite::kText: {
        // Within the limit no character is cut; the trailing blanks go and
        // an empty text is NULL, as the write has it.
        const char* chars = static_cast<const char*>(value);
        std::size_t kept = length;
        while (kept > 0 && chars[kept - 1] == ' ') --kept;
        std::memcpy(place + 1, chars, UnboundedFieldSize(kept));
        std::memset(place + 1 + kept, 0, UnboundedFieldSize(size - kept));
        place[0] = kept > 0 ? 1 : 0;
        break;
      }
      case TStoredFieldWrite::kBoolean:
        PutU16(place + 1, GetU16(from + 1) != 0 ? 1 : 0);
        place[0] = 1;
        break;
      case TStoredFieldWrite::kFixed:
        if (from[0] == 1) {
          // The stored bytes are the value, and a flag of 1 is the one the
          // write sets: flag and value go in one copy.
          CopyStoredBytes(place, from, size + 1);
        } else {
          place[0] = 1;
          std::memcpy(place + 1, from + 1, size);
        }
        break;
    }
  }
  return plan.size();
}

void TDataCursor::PutTableField(std::uint16_t n, std::uint8_t* record, const void* value,
                                bool blob_flag) {
  const TFieldDescriptor field = GetTableFieldDescByNumber(n);
  if (field.Calculated != 0) return;
  WriteFieldValue(field, record, value, blob_flag);
  CalculateFields(record);
}

void TDataCursor::WriteFieldValue(const TFieldDescriptor& field, std::uint8_t* record,
                                  const void* value, bool blob_flag) const {
  std::uint8_t* place = record + field.Offset;
  const bool auto_inc = IsAutoIncField(field);
  if (value == nullptr) {
    if (auto_inc) return;
    place[0] = 0;
    std::memset(place + 1, 0,
                field.FieldType == kFieldTypeBlob ? kBlobReferenceSize : field.PhysicalSize);
    return;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(value);
  if (auto_inc) {
    std::memcpy(record + kRecordIDOffset, bytes, 4);
    return;
  }
  switch (field.FieldType) {
    case kFieldTypeString: {
      const auto* text = static_cast<const char*>(value);
      const std::size_t room = field.PhysicalSize > 0 ? field.PhysicalSize - 1u : 0u;
      // A value longer than a short string is cut as a text cut to the
      // field is.
      const std::size_t limit = std::min(room, kMaxTextValue);
      std::size_t length =
          WholeCharacterLength(language_id_, text, ::strnlen(text, limit + 1), limit);
      // A trail byte is never a blank, so this cannot split a character.
      while (length > 0 && text[length - 1] == ' ') --length;
      // Only a cased field needs a copy to work on; the text otherwise ends
      // before its first NUL and fits as it is.
      const char* stored = text;
      std::array<char, kMaxTextValue + 1> buffer;
      if (field.CharCase == kCharCaseLower || field.CharCase == kCharCaseUpper) {
        buffer.fill(0);
        std::memcpy(buffer.data(), text, length);
        if (field.CharCase == kCharCaseLower) {
          LocaleLowerCase(language_id_, sort_id_, buffer.data());
        } else {
          LocaleUpperCase(language_id_, sort_id_, buffer.data());
        }
        length = ::strnlen(buffer.data(), room);
        stored = buffer.data();
      }
      std::memset(place + 1, 0, UnboundedFieldSize(field.PhysicalSize));
      std::memcpy(place + 1, stored, UnboundedFieldSize(length));
      // An empty text is stored as NULL.
      place[0] = length > 0 ? 1 : 0;
      return;
    }
    case kFieldTypeBlob: {
      const auto reference = static_cast<std::int32_t>(GetU32(bytes));
      std::memcpy(place + 1, bytes, kBlobReferenceSize);
      if (reference > 0) {
        place[0] = 1;
      } else if (reference == 0) {
        place[0] = 0;
      } else {
        place[0] = blob_flag ? 0 : 1;
      }
      return;
    }
    case kFieldTypeBoolean:
      PutU16(place + 1, GetU16(bytes) != 0 ? 1 : 0);
      place[0] = 1;
      return;
    default:
      std::memcpy(place + 1, bytes, UnboundedFieldSize(field.PhysicalSize));
      place[0] = 1;
      return;
  }
}

// ---------------------------------------------------------------------------
// The cursor's descriptors

TFieldDescriptor TDataCursor::GetFieldDesc(std::uint16_t n) const { return CursorFieldDesc(n); }

TFieldDescriptor TDataCursor::GetFieldDescByNumber(std::uint16_t n) const {
  return GetField(n).Desc;
}

TFieldDescriptor TDataCursor::GetFieldDescById(std::uint16_t number) const {
  for (const TCursorField& field : fields_) {
    if (field.Desc.FieldNumber == number) return field.Desc;
  }
  RaiseFieldError(KURA_OUTOFRANGE, std::to_string(number));
}

TFieldDescriptor TDataCursor::GetCursorFieldDescByName(std::string_view name) const {
  for (const TCursorField& field : fields_) {
    if (SameName(field.Desc.Name, name)) return field.Desc;
  }
  RaiseFieldError(KURA_OUTOFRANGE, name);
}

bool TDataCursor::GetFieldDescByName(std::string_view name, TFieldDescriptor& desc) const {
  desc = GetCursorFieldDescByName(name);
  if (desc.SourceField == 0) return false;
  desc = GetTableFieldDescByNumber(desc.SourceField);
  return true;
}

// ---------------------------------------------------------------------------
// The table's descriptors

TFieldDescriptor TDataCursor::GetTableFieldDesc(std::uint16_t n) const {
  if (restructuring_ && access_->RestructuresByFieldId()) return GetTableFieldDescById(n);
  return GetTableFieldDescByNumber(n);
}

TFieldDescriptor TDataCursor::GetTableFieldDescByNumber(std::uint16_t n) const {
  if (table_ == nullptr || n == 0 || n > table_->GetFieldCount()) {
    RaiseFieldError(KURA_OUTOFRANGE, std::to_string(n));
  }
  return table_->GetFieldDesc(n);
}

TFieldDescriptor TDataCursor::GetTableFieldDescById(std::uint16_t number) const {
  TFieldDescriptor desc;
  if (table_ == nullptr || !table_->DataFile().GetFieldDescByNumber(number, desc)) {
    RaiseFieldError(KURA_OUTOFRANGE, std::to_string(number));
  }
  return desc;
}

bool TDataCursor::GetTableFieldDescByName(std::string_view name, TFieldDescriptor& desc) const {
  return table_ != nullptr && table_->DataFile().GetFieldDescByName(name, desc);
}

std::uint16_t TDataCursor::GetFieldNumber(std::string_view name) const {
  return table_ != nullptr ? table_->GetFieldNumber(name) : 0;
}

void TDataCursor::PutTableFieldDesc(std::uint16_t n, const TFieldDescriptor& desc) {
  GetTableFieldDescByNumber(n);  // checks the number
  table_->DataFile().SetFieldDescInfo(n, desc);
}

TIndexDescriptor TDataCursor::GetIndexDesc(std::uint8_t n) const {
  if (n == kRecordOrderIndex || table_ == nullptr) return {};
  return table_->GetIndexDescriptor(n);
}

std::array<std::uint16_t, kMaxIndexKeyFields> TDataCursor::GetIndexFieldNumbers(
    std::uint8_t n) const {
  if (n == kRecordOrderIndex || table_ == nullptr) return {};
  return table_->IndexFile().GetIndexFieldNumbers(n);
}

// ---------------------------------------------------------------------------
// Header values

std::uint16_t TDataCursor::GetRecordSize() const {
  return table_ != nullptr ? table_->GetRecordLength() : 0;
}

std::uint16_t TDataCursor::GetFieldCount() const {
  return table_ != nullptr ? table_->GetFieldCount() : 0;
}

std::uint16_t TDataCursor::GetBlobFieldCount() const {
  return table_ != nullptr ? table_->GetBlobFieldCount() : 0;
}

bool TDataCursor::HasNoPrimaryIndex() const {
  return table_ != nullptr && table_->GetNoPrimaryIndex();
}

void TDataCursor::SetNoPrimaryIndex(bool flag) {
  if (table_ == nullptr || table_->GetNoPrimaryIndex() == flag) return;
  table_->SetNoPrimaryIndex(flag);
}

void TDataCursor::SetIndexCount(std::uint8_t n) {
  if (table_ != nullptr) table_->IndexFile().SetSecondaryIndexCount(n);
}

void TDataCursor::DiscardBuffers(TDiscardOptions options) {
  if (table_ != nullptr) table_->Discard(options);
}

std::uint32_t TDataCursor::BlobBlockCount(std::uint32_t size) {
  const std::uint32_t room = GetBlobDataSize();
  if (room == 0) return 0;
  return static_cast<std::uint32_t>((std::uint64_t{size} + room - 1) / room);
}

const std::uint8_t* TDataCursor::GetCurrentRecordData() const {
  return current_record_ != nullptr ? current_record_->GetBuffer() : nullptr;
}

}  // namespace kura
