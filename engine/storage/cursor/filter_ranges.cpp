// Index ranges for filters: the low and high keys of a condition on the
// first field of the active index, counting the keys between them from the
// subtree counts, collecting their records into a bitmap, and the cursor's
// bitmaps of its active range and of the records that are not deleted.

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/key_encoding.h"
#include "engine/storage/cursor/cursor_walk.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/cursor/filter_range_keys.h"

namespace kura {

namespace {

std::int32_t SignedRangeValue(std::uint32_t n) { return static_cast<std::int32_t>(n); }

}  // namespace

// ---------------------------------------------------------------------------
// Key bytes

// Which bytes of the active index's key belong to the text of a string key
// field: those take characters of the collation order under a locale.
static std::vector<bool> StringKeyBytes(const TDataTable& table, const TIndexDescriptor& index,
                                        std::uint16_t length) {
  std::vector<bool> text(length, false);
  std::size_t offset = 0;
  for (int i = 0; i < index.KeyFieldCount && i < kMaxIndexKeyFields && offset < length; ++i) {
    const TFieldDescriptor& field = table.GetFieldDesc(index.FieldNumbers[i]);
    const std::size_t size = GetKeyFieldSize(field);
    if (field.FieldType == kFieldTypeString) {
      for (std::size_t b = offset + 1; b < offset + 1 + size && b < length; ++b) text[b] = true;
    }
    offset += 1 + size;
  }
  return text;
}

bool TDataCursor::KeyUsesCollation() const {
  return language_id_ != 0 && index_position_.ActiveIndexNumber != kRecordIdIndexSlot &&
         index_position_.ActiveIndexNumber != kTextIndexSlot;
}

void TDataCursor::FillKeyBytes(std::uint8_t* key, std::size_t from, bool highest) const {
  const std::uint16_t length = GetKeyLength();
  if (from >= length) return;
  std::memset(key + from, highest ? 0xFF : 0x00, length - from);
  if (!KeyUsesCollation()) return;
  const std::vector<bool> text = StringKeyBytes(
      *table_, table_->GetIndexDescriptor(index_position_.ActiveIndexNumber), length);
  const std::uint8_t character = highest ? char_map_[255] : char_map_[0];
  for (std::size_t b = from; b < length; ++b) {
    if (text[b]) key[b] = character;
  }
}

void TDataCursor::FillLowKey(std::uint8_t* key) const { FillKeyBytes(key, 0, false); }
void TDataCursor::FillHighKey(std::uint8_t* key) const { FillKeyBytes(key, 0, true); }

// Pads in the order of the index: the lowest values of a descending index
// are the highest bytes.
void TDataCursor::PadKeyLow(std::uint8_t* key, std::size_t from) const {
  FillKeyBytes(key, from,
               table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).Descending != 0);
}

void TDataCursor::PadKeyHigh(std::uint8_t* key, std::size_t from) const {
  FillKeyBytes(key, from,
               table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).Descending == 0);
}

bool TDataCursor::StepKey(std::uint8_t* key, std::size_t from, std::size_t count,
                          bool up) const {
  for (std::size_t i = from + count; i-- > from;) {
    const bool wraps = up ? key[i] == 0xFF : key[i] == 0x00;
    key[i] = static_cast<std::uint8_t>(up ? key[i] + 1 : key[i] - 1);
    if (!wraps) return true;
  }
  // Past the highest (lowest) value: nothing lies beyond it.
  return false;
}

bool TDataCursor::IsTextField(std::uint16_t field) const {
  return table_->GetFieldDesc(field).FieldType == kFieldTypeString;
}

// Byte by byte: keys under a locale are never stepped (a locale has no next
// text), so only byte-order keys and values of other types come here.
bool TDataCursor::IncrementKey(std::uint8_t* key, std::size_t from, std::size_t count) const {
  return StepKey(key, from, count, true);
}

bool TDataCursor::DecrementKey(std::uint8_t* key, std::size_t from, std::size_t count) const {
  return StepKey(key, from, count, false);
}

bool TDataCursor::ConstantFitsKey(const TExpToken& constant, std::uint16_t field_number) const {
  const TFieldDescriptor& field = table_->GetFieldDesc(field_number);
  if (constant.IsNull) return true;
  if (field.FieldType == kFieldTypeString) {
    // A longer text would be cut to the field in the key and match values
    // it does not equal.
    return constant.DataType == kFieldTypeString &&
           constant.ValueText().size() < GetKeyFieldSize(field);
  }
  switch (field.FieldType) {
    case kFieldTypeDate: case kFieldTypeBoolean: case kFieldTypeSmallInt:
    case kFieldTypeInteger: case kFieldTypeFloat: case kFieldTypeTime:
    case kFieldTypeTimestamp: case kFieldTypeWord: case kFieldTypeLargeInt:
      return constant.DataType == field.FieldType &&
             constant.Value.size() >= GetKeyFieldSize(field);
    default:
      return false;
  }
}

void TDataCursor::EncodeConstantKey(const TExpToken& constant, std::uint16_t field_number,
                                    std::uint8_t* key) const {
  const TFieldDescriptor& field = table_->GetFieldDesc(field_number);
  std::array<std::uint8_t, kValueBufferSize + 8> value{};
  std::memcpy(value.data(), constant.Value.data(),
              std::min<std::size_t>(constant.Value.size(), kValueBufferSize));
  value[kValueBufferSize] = 0;
  key[0] = 1;
  BuildFieldKey(
      field, value.data(), key, language_id_, sort_id_,
      {.Descending = false,
       .CaseInsensitive =
           table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).CaseInsensitive != 0});
}

bool TDataCursor::BuildRangeKeys(std::uint8_t op, std::uint16_t field_number,
                                 const TExpToken* constant, const TExpToken* high_constant,
                                 std::uint32_t match_length, TRangeKeys& keys) const {
  const TFieldDescriptor& field = table_->GetFieldDesc(field_number);
  const std::size_t field_size = GetKeyFieldSize(field);
  const bool text = field.FieldType == kFieldTypeString;
  std::uint8_t* low = keys.Low.data();
  std::uint8_t* high = keys.High.data();
  keys.Low.fill(0);
  keys.High.fill(0);
  if (constant != nullptr && constant->IsNull) {
    if (op == kOpEqual) op = kNullTest;
    else if (op == kOpNotEqual) op = kNotNullTest;
  }
  std::size_t compare = match_length > 0 ? match_length + 1 : field_size + 1;
  bool filled = true;
  switch (op) {
    case kNullTest:
    case kNotNullTest:
      low[0] = high[0] = op == kNullTest ? 0 : 1;
      compare = 1;
      break;
    case kOpEqual:
    case kOpNotEqual:
      EncodeConstantKey(*constant, field_number, low);
      EncodeConstantKey(*constant, field_number, high);
      break;
    case kOpGreater:
      EncodeConstantKey(*constant, field_number, low);
      filled = IncrementKey(low, 1, field_size);
      FillHighKey(high);
      break;
    case kOpGreaterOrEqual:
      EncodeConstantKey(*constant, field_number, low);
      FillHighKey(high);
      break;
    case kOpLess:
      FillLowKey(low);
      EncodeConstantKey(*constant, field_number, high);
      filled = DecrementKey(high, 1, field_size);
      break;
    case kOpLessOrEqual:
      FillLowKey(low);
      EncodeConstantKey(*constant, field_number, high);
      break;
    default:  // BETWEEN and NOT BETWEEN
      EncodeConstantKey(*constant, field_number, low);
      EncodeConstantKey(*high_constant, field_number, high);
      break;
  }
  // Ordered comparisons take a NULL text for the empty text, the lowest of
  // all: its keys belong to the range exactly when the range starts at the
  // lowest text. Other NULL values never fall in a value range.
  const bool from_empty_text =
      (op == kOpGreaterOrEqual || op == kPredBetween || op == kPredNotBetween) &&
      constant->ValueText().empty();
  const bool nulls_inside = text && (op == kOpLess || op == kOpLessOrEqual || from_empty_text);
  if (op != kNullTest) low[0] = high[0] = 1;
  if (nulls_inside) low[0] = 0;
  if (table_->GetIndexDescriptor(index_position_.ActiveIndexNumber).Descending != 0)
    keys.Low.swap(keys.High);
  PadKeyLow(low, compare);
  PadKeyHigh(high, compare);
  return filled;
}

// ---------------------------------------------------------------------------
// Counting and collecting

std::int32_t TDataCursor::CountKeysInRange(const std::uint8_t* low, const std::uint8_t* high) {
  const std::uint16_t length = GetKeyLength();
  if (CompareKeys(low, high, length) > 0) return 0;
  const TIndexDescriptor index = table_->GetIndexDescriptor(index_position_.ActiveIndexNumber);
  if (index.NoCounts != 0 || index_position_.ActiveIndexNumber == kTextIndexSlot) {
    // Without subtree counts the keys are counted one by one.
    std::int32_t count = 0;
    TLeafWalk walk(&table_->IndexFile());
    if (!DescendToBound(walk, low, true)) return 0;
    do {
      if (CompareKeys(walk.Key(), high, length) > 0) break;
      ++count;
    } while (StepEntry(walk, true));
    return count;
  }
  TLeafWalk first(&table_->IndexFile());
  if (!DescendToBound(first, low, true)) return 0;
  TLeafWalk last(&table_->IndexFile());
  if (!DescendToBound(last, high, false)) return 0;
  return std::max<std::int32_t>(0, SignedRangeValue(last.recno) - SignedRangeValue(first.recno) + 1);
}

void TDataCursor::CollectRangeRecords(const std::uint8_t* low, const std::uint8_t* high,
                                      TRecordsBitmap& bitmap) {
  bitmap.ClearAll();
  const std::uint16_t length = GetKeyLength();
  if (CompareKeys(low, high, length) > 0) return;
  TLeafWalk walk(&table_->IndexFile());
  if (!DescendToBound(walk, low, true)) return;
  do {
    if (CompareKeys(walk.Key(), high, length) > 0) break;
    bitmap.SetBit(SignedRangeValue(walk.Record()));
  } while (StepEntry(walk, true));
}

void TDataCursor::CollectOutsideRange(const std::uint8_t* low, const std::uint8_t* high,
                                      TRecordsBitmap& bitmap) {
  bitmap.ClearAll();
  const std::uint16_t length = GetKeyLength();
  TLeafWalk before(&table_->IndexFile());
  if (DescendFirst(before)) {
    do {
      if (CompareKeys(before.Key(), low, length) >= 0) break;
      bitmap.SetBit(SignedRangeValue(before.Record()));
    } while (StepEntry(before, true));
  }
  TLeafWalk after(&table_->IndexFile());
  const bool any = DescendToBound(after, high, false) ? StepEntry(after, true)
                                                       : DescendFirst(after);
  if (!any) return;
  do {
    bitmap.SetBit(SignedRangeValue(after.Record()));
  } while (StepEntry(after, true));
}

// ---------------------------------------------------------------------------
// The cursor's range and its records that are not deleted

void TDataCursor::BuildRangeRecords() {
  if (!range_active_ || UsesRecordOrder()) {
    filters_.Range().SetSize(0);
    return;
  }
  filters_.Range().SetSize(SignedRangeValue(table_->GetPhysicalRecordCount()));
  const std::uint32_t covered =
      range_start_ >= 1 && range_end_ >= range_start_ ? range_end_ - range_start_ + 1 : 0;
  if (language_id_ == 0 && std::uint64_t{covered} * 2 > GetActiveRecordCount()) {
    CollectOutsideRange(range_start_key_.get(), range_end_key_.get(), filters_.Range());
    filters_.Range().Invert();
    return;
  }
  CollectRangeRecords(range_start_key_.get(), range_end_key_.get(), filters_.Range());
}

void TDataCursor::BuildActiveRecords() {
  const std::uint32_t count = table_->GetPhysicalRecordCount();
  filters_.Active().SetSize(SignedRangeValue(count));
  if (GetActiveRecordCount() == count) {
    filters_.Active().SetAll();
    return;
  }
  // The record-ID index holds every slot, its key led by the deleted flag.
  const std::uint8_t kept = index_position_.ActiveIndexNumber;
  index_position_.ActiveIndexNumber = kRecordIdIndexSlot;
  std::array<std::uint8_t, kRecordIdIndexKeySize> low{1, 0, 0, 0, 0};
  std::array<std::uint8_t, kRecordIdIndexKeySize> high{1, 0xFF, 0xFF, 0xFF, 0xFF};
  try {
    CollectRangeRecords(low.data(), high.data(), filters_.Active());
  } catch (...) {
    index_position_.ActiveIndexNumber = kept;
    throw;
  }
  index_position_.ActiveIndexNumber = kept;
  filters_.Active().Invert();
}

}  // namespace kura
