#pragma once
// A journal line's field read from a scanned record's bytes where the field
// stores it in the form its own read takes, else through the field, which
// shows the scanned record during the scan (a null record: the field's
// own). The totals, the consolidation and the carry-over read a few fields
// of every line of a year.

#include <cmath>
#include <cstdint>
#include <optional>

#include "engine/components/kura_table.h"
#include "engine/components/stored_field.h"
#include "platform/data/field.h"
#include "platform/data/numeric_field.h"
#include "platform/data/variant.h"

namespace app {

class TScannedLineField {
 public:
  TScannedLineField(kura::TKuraTable& journal, const char* name)
      : field_(*journal.FieldByName(name)),
        stored_(journal.StoredFieldOf(name)),
        float_(stored_.Kind == kura::TStoredKind::kFloat &&
               dynamic_cast<const platform::TFloatField*>(&field_) != nullptr &&
               (field_.DataType() == platform::ftFloat || field_.DataType() == platform::ftCurrency)) {}

  const platform::TField& Field() const { return field_; }

  // An empty amount is 0. A float or money amount converts as the field's
  // AsCurrency does; one past what a currency holds goes to the field,
  // which refuses it.
  platform::TCurrency Amount(const std::uint8_t* record) const {
    if (record == nullptr || !float_) {
      return field_.IsNull() ? 0 : field_.AsCurrency();
    }
    double value = 0;
    if (!kura::StoredFloat(stored_, record, value)) return 0;
    const double scaled = std::round(value * platform::kCurrencyScale);
    if (!(scaled > -9.2e18 && scaled < 9.2e18)) return field_.AsCurrency();
    return static_cast<platform::TCurrency>(scaled);
  }

  // An empty date is 0.
  platform::TDateTime Date(const std::uint8_t* record) const { return DateOrNone(record).value_or(0); }

  // An empty date is none.
  std::optional<platform::TDateTime> DateOrNone(const std::uint8_t* record) const {
    switch (record == nullptr ? kura::TStoredKind{} : stored_.Kind) {
      case kura::TStoredKind::kDate:
      case kura::TStoredKind::kTime:
      case kura::TStoredKind::kDateTime: {
        platform::TDateTime value = 0;
        if (!kura::StoredDateTime(stored_, record, value)) return std::nullopt;
        return value;
      }
      default:
        if (field_.IsNull()) return std::nullopt;
        return field_.AsDateTime();
    }
  }

  // The field is stored as a 16- or 32-bit integer, which Integer reads
  // from the bytes.
  bool StoredAsInteger() const {
    return stored_.Kind == kura::TStoredKind::kSmallInt || stored_.Kind == kura::TStoredKind::kWord ||
           stored_.Kind == kura::TStoredKind::kInteger;
  }

  // An empty integer is none.
  std::optional<int> Integer(const std::uint8_t* record) const {
    if (record != nullptr && StoredAsInteger()) {
      std::int64_t value = 0;
      if (!kura::StoredInteger(stored_, record, value)) return std::nullopt;
      return static_cast<int>(value);
    }
    if (field_.IsNull()) return std::nullopt;
    return field_.AsInteger();
  }

 private:
  const platform::TField& field_;
  kura::TStoredField stored_;
  bool float_;
};

}  // namespace app
