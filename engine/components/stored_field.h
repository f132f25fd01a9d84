#pragma once
// A field's value read straight from the bytes of a record that a scan of
// the whole table hands over (TKuraDataSet::ScanRecordBytes), with the
// meaning the field's own read gives it. A reader of every record that
// takes a few fields of each skips the field's calls and the copies on the
// way; where the value lies is worked out once per scan
// (TKuraDataSet::StoredFieldOf).
//
// A stored value is a null flag byte (0: NULL) and the value's bytes after
// it, in the engine's form for its type (field_types.h).

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/foundation/record_layout.h"
#include "platform/data/date_time.h"
#include "platform/data/variant.h"

namespace kura {

// How a value is stored, by the field type that reads it. kOther is read
// through the field only (BLOBs, bytes, and a field whose type is not the
// one its stored form maps to).
enum class TStoredKind : std::uint8_t {
  kOther,
  kText,      // string and fixed char: the characters up to a NUL byte
  kSmallInt,  // i16
  kWord,      // u16
  kInteger,   // i32
  kLargeInt,  // i64
  kAutoInc,   // the record's ID, never NULL
  kBoolean,   // u16, true when not 0
  kFloat,     // f64: float and money
  kBCD,       // the BCD record
  kDate,      // i32 day count
  kTime,      // i32 milliseconds since midnight
  kDateTime,  // f64 milliseconds since 0001-01-01
};

// Where a field's value lies in the scanned records.
struct TStoredField {
  TStoredKind Kind = TStoredKind::kOther;
  std::uint16_t Offset = 0;    // the null flag
  std::uint16_t TextSize = 0;  // a text's longest read: the field's size
};

// Whether the value is NULL (IsNull); for every kind but kOther.
inline bool StoredIsNull(const TStoredField& field, const std::uint8_t* record) {
  return field.Kind != TStoredKind::kAutoInc && record[field.Offset] == 0;
}

// A text as AsString gives its bytes: up to the first NUL byte and at most
// the field's size, whatever bytes follow; empty for NULL. Points into the
// record, also when empty (never a null pointer, as TFieldBytes promises).
inline std::string_view StoredText(const TStoredField& field, const std::uint8_t* record) {
  const char* text = reinterpret_cast<const char*>(record + field.Offset + 1);
  if (record[field.Offset] == 0) return std::string_view(text, 0);
  const void* end = std::memchr(text, 0, field.TextSize);
  return std::string_view(text, end != nullptr ? static_cast<const char*>(end) - text : field.TextSize);
}

// The integer kinds as AsLargeInt reads them; false (value 0) for NULL.
inline bool StoredInteger(const TStoredField& field, const std::uint8_t* record, std::int64_t& value) {
  value = 0;
  const std::uint8_t* bytes = record + field.Offset + 1;
  switch (field.Kind) {
    case TStoredKind::kAutoInc: {
      std::int32_t v;
      std::memcpy(&v, record + kAutoIncOffset, sizeof v);
      value = v;
      return true;
    }
    case TStoredKind::kSmallInt: {
      if (record[field.Offset] == 0) return false;
      std::int16_t v;
      std::memcpy(&v, bytes, sizeof v);
      value = v;
      return true;
    }
    case TStoredKind::kWord: {
      if (record[field.Offset] == 0) return false;
      std::uint16_t v;
      std::memcpy(&v, bytes, sizeof v);
      value = v;
      return true;
    }
    case TStoredKind::kInteger: {
      if (record[field.Offset] == 0) return false;
      std::int32_t v;
      std::memcpy(&v, bytes, sizeof v);
      value = v;
      return true;
    }
    case TStoredKind::kLargeInt:
      if (record[field.Offset] == 0) return false;
      std::memcpy(&value, bytes, sizeof value);
      return true;
    default:
      return false;
  }
}

// A boolean as AsBoolean reads it; false for NULL.
inline bool StoredBoolean(const TStoredField& field, const std::uint8_t* record) {
  if (record[field.Offset] == 0) return false;
  std::uint16_t v;
  std::memcpy(&v, record + field.Offset + 1, sizeof v);
  return v != 0;
}

// A float or money value as AsFloat reads it; false (value 0) for NULL.
inline bool StoredFloat(const TStoredField& field, const std::uint8_t* record, double& value) {
  value = 0;
  if (record[field.Offset] == 0) return false;
  std::memcpy(&value, record + field.Offset + 1, sizeof value);
  return true;
}

// A BCD value as AsCurrency reads it; false (value 0) for NULL. A record
// that holds no BCD value raises as the field's read does.
bool StoredBCD(const TStoredField& field, const std::uint8_t* record, platform::TCurrency& value);

// A date, time or date-time as AsDateTime reads it; false (value 0) for
// NULL.
inline bool StoredDateTime(const TStoredField& field, const std::uint8_t* record, platform::TDateTime& value) {
  value = 0;
  if (record[field.Offset] == 0) return false;
  const std::uint8_t* bytes = record + field.Offset + 1;
  switch (field.Kind) {
    case TStoredKind::kDate: {
      std::int32_t days;
      std::memcpy(&days, bytes, sizeof days);
      value = platform::DayCountToDateTime(days);
      return true;
    }
    case TStoredKind::kTime: {
      std::int32_t msecs;
      std::memcpy(&msecs, bytes, sizeof msecs);
      value = platform::MSecsOfDayToDateTime(msecs);
      return true;
    }
    case TStoredKind::kDateTime: {
      double msecs;
      std::memcpy(&msecs, bytes, sizeof msecs);
      value = platform::MSecsToDateTime(msecs);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace kura
