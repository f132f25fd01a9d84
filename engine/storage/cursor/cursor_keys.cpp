// The cursor's keys of the active index: building them from records,
// searching for them, and keeping them in the index.

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/foundation/key_encoding.h"
#include "engine/storage/cursor/cursor_access.h"
#include "engine/storage/cursor/cursor_walk.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/first_error.h"
#include "engine/foundation/name_text.h"

namespace kura {

namespace {

// The value bytes a null field is encoded from.
constexpr std::array<std::uint8_t, kValueBufferSize> kNoValue{};

}  // namespace

bool TDataCursor::IndexExists(std::string_view name) const {
  if (table_ == nullptr) return false;
  const int last = std::min<int>(table_->IndexFile().GetSecondaryIndexCount(), kMaxSecondaryIndexes);
  for (int slot = 0; slot <= last; ++slot) {
    if (SameName(table_->GetIndexDescriptor(slot).Name, name)) return true;
  }
  return false;
}

std::uint16_t TDataCursor::GetKeyLength() const {
  if (UsesRecordOrder()) return 4;
  return table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).KeySize;
}

void TDataCursor::BuildKeyFromRecord(const std::uint8_t* record, std::uint8_t* key) const {
  const std::uint16_t length = GetKeyLength();
  std::memset(key, 0, length);
  if (UsesRecordOrder()) return;
  const TIndexDescriptor& index = table_->GetIndexDescriptor(index_position_.ActiveIndexNumber);
  std::size_t offset = 0;
  for (int i = 0; i < index.KeyFieldCount && i < kMaxIndexKeyFields; ++i) {
    const TFieldDescriptor& field = table_->GetFieldDesc(index.FieldNumbers[i]);
    const std::size_t part = 1u + GetKeyFieldSize(field);
    // A descriptor whose fields do not fit its key size is damaged.
    if (offset + part > length) table_->IndexFile().RaiseIndexError(KURA_INDEXCORRUPT, index.Name);
    // So is a field that lies outside the record (a repair may read records
    // before it has laid the fields out again).
    if (static_cast<std::uint32_t>(field.Offset) + 1u + field.PhysicalSize >
        table_->GetRecordLength()) {
      table_->IndexFile().RaiseIndexError(KURA_INDEXCORRUPT, index.Name);
    }
    // An auto-increment field is the record ID itself and always has a value.
    const bool auto_inc = IsAutoIncField(field);
    const bool has_value = auto_inc || record[field.Offset] != 0;
    const std::uint8_t* value = auto_inc ? record + kRecordIDOffset : record + field.Offset + 1;
    key[offset] = has_value ? 1 : 0;
    BuildFieldKey(field, has_value ? value : kNoValue.data(), key + offset, language_id_, sort_id_,
                  {.Descending = index.Descending == 0 && index.FieldDescending[i] != 0,
                   .CaseInsensitive = index.CaseInsensitive != 0});
    offset += part;
  }
  if (index.Unique == 0 && offset + 4 <= length) {
    EncodeIntegerKey(static_cast<std::int32_t>(GetRecordId(record)), key + offset);
  }
}

void TDataCursor::MakeSourceKey(bool key_buffer, const std::uint8_t* source,
                                std::uint8_t* key) const {
  std::memset(key, 0, kCursorKeyBufferSize);
  if (key_buffer) std::memcpy(key, source, GetKeyLength());
  else BuildKeyFromRecord(source, key);
}

std::uint16_t TDataCursor::PadSearchKey(std::uint8_t* key, std::int32_t count,
                                        std::uint8_t partial_length, bool high) const {
  const TIndexDescriptor index = table_->GetIndexDescriptor(index_position_.ActiveIndexNumber);
  const std::uint16_t length = index.KeySize;
  const std::int32_t fields = std::min<std::int32_t>(index.KeyFieldCount, kMaxIndexKeyFields);
  if (index.Unique == 0 && count == 0 && partial_length == 0) count = fields;
  count = std::clamp<std::int32_t>(count, 0, fields);
  std::size_t leading = partial_length > 0 ? partial_length + 1u : 0u;
  for (std::int32_t i = 0; i < count; ++i) {
    leading += 1u + GetKeyFieldSize(table_->GetFieldDesc(index.FieldNumbers[i]));
  }
  leading = std::min<std::size_t>(leading, length);
  // The lowest values after the leading part make the search key the first
  // of all keys sharing it; a descending index turns the order round.
  if (index.Descending != 0) high = !high;
  std::memset(key + leading, high ? 0xFF : 0x00, length - leading);
  return static_cast<std::uint16_t>(leading);
}

bool TDataCursor::FindKey(bool key_buffer, const std::uint8_t* source, std::int32_t field_count,
                          bool nearest, std::uint8_t partial_length, std::uint8_t* record) {
  if (UsesRecordOrder()) return false;
  return access_->FindKey(key_buffer, source, field_count, nearest, partial_length, record);
}

bool TDataCursor::KeyViolates(const std::uint8_t* key) {
  if (index_position_.ActiveIndexNumber != kRecordIdIndexSlot &&
      index_position_.ActiveIndexNumber != kTextIndexSlot &&
      table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).Unique == 0) {
    return false;
  }
  return FindExactKey(key);
}

void TDataCursor::RaiseKeyViolation() const {
  RaiseEngineError(KURA_KEYVIOL,
                   {.database = DatabaseName(),
                    .table = table_name_,
                    .index = table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).Name});
}

void TDataCursor::ReplaceKey(const std::uint8_t* old_key, const std::uint8_t* new_key,
                             std::uint32_t number) {
  // RemoveKey finds the old key in its own descent and, when it is missing,
  // raises the index error with the index's name before anything changes.
  RemoveKey(old_key);
  InsertKey(new_key, number);
}

const std::uint8_t* TDataCursor::GetCurrentKey() const { return access_->GetCurrentKey(); }

void TDataCursor::CheckError(std::uint16_t code, std::string_view message) const {
  if (code == 0) return;
  RaiseEngineError(code, {.database = DatabaseName(), .table = table_name_,
                          .message = message});
}

void TDataCursor::CheckFieldError(std::uint16_t code, std::string_view field_name) const {
  if (code == 0) return;
  RaiseEngineError(code, {.database = DatabaseName(), .table = table_name_,
                          .field = field_name});
}

std::uint32_t TDataCursor::GetActiveRecordCount() const { return table_->GetActiveRecordCount(); }
void TDataCursor::SetActiveRecordCount(std::uint32_t n) { table_->SetActiveRecordCount(n); }
void TDataCursor::IncActiveRecordCount() { table_->IncActiveRecordCount(); }
void TDataCursor::DecActiveRecordCount() { table_->DecActiveRecordCount(); }

}  // namespace kura
