// Searches through the records: Locate, Lookup and the find operations.
#include <cmath>

#include "platform/data/data_messages.h"
#include "platform/data/data_set.h"
#include "platform/os/locale_compare.h"

namespace platform {

namespace {

// Finds records by reading them one after another and comparing key fields. LocateRecord scans
// from the first record into the temporary buffer, leaving the window's buffers alone, and stops
// with the cursor on the match. Locate then rebuilds the window there with Resync, while Lookup
// only takes values from the temporary buffer. TempState makes the fields read from that buffer
// for the length of a scope.
constexpr std::uint32_t kJapaneseLocale = 0x0411;

std::string UpperCase(std::string text) {
  if (!text.empty()) LCMapString(kJapaneseLocale, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()));
  return text;
}

bool IsTextField(const TField& field) {
  switch (field.DataType()) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo:
      return true;
    default:
      return false;
  }
}

// Whether the field's value equals the key under the options. A blank key
// matches only a blank field.
bool ValueMatches(const TField& field, const TVariant& key, unsigned options) {
  // Settles blank values first, so the comparisons below deal only with a filled field and a
  // filled key.
  if (key.IsBlank()) return field.IsNull();
  if (field.IsNull()) return false;
  try {
    if (IsTextField(field)) {
      std::string value = field.AsString().bytes();
      std::string wanted = key.AsString().bytes();
      if ((options & loCaseInsensitive) != 0) {
        value = UpperCase(std::move(value));
        wanted = UpperCase(std::move(wanted));
      }
      // Only the start of the value has to agree: the key "Sm" matches "Smith", but a key longer
      // than the value does not match.
      if ((options & loPartialKey) != 0) return value.compare(0, wanted.size(), wanted) == 0;
      return value == wanted;
    }
    switch (field.DataType()) {
      case ftBoolean: return field.AsBoolean() == key.AsBoolean();
      case ftSmallint: case ftWord: case ftInteger: case ftAutoInc: case ftLargeint:
        return field.AsLargeInt() == key.AsInt64();
      case ftBCD: return field.AsCurrency() == key.AsCurrency();
      case ftDate: case ftTime: case ftDateTime:
        // Date-times are fractions of a day held in floating point, so values less than half a
        // millisecond apart count as equal.
        return std::fabs(field.AsDateTime() - key.AsDateTime()) < 0.5 / kMSecsPerDay;
      case ftFloat: case ftCurrency: return field.AsFloat() == key.AsDouble();
      default: return field.AsString() == key.AsString();
    }
  } catch (const EVariantError&) {
    // A key that cannot be converted to the field's type is a mismatch and does not break off the
    // search.
    return false;
  }
}

}  // namespace

bool TDataSet::KeyMatches(const std::vector<TField*>& fields, const TVariant& key_values,
                          unsigned options) const {
  // A single field accepts a bare value as well as an array of one; several fields need an array
  // of exactly as many values, otherwise nothing matches.
  if (fields.size() == 1 && !key_values.IsArray()) return ValueMatches(*fields[0], key_values, options);
  if (!key_values.IsArray() || key_values.AsArray().size() != fields.size()) return false;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!ValueMatches(*fields[i], key_values.AsArray()[i], options)) return false;
  return true;
}

bool TDataSet::LocateRecord(std::string_view key_fields, const TVariant& key_values,
                            unsigned options, bool sync_cursor) {
  (void)sync_cursor;
  CheckBrowseMode();
  // The scan moves the cursor away from the window's records, so the remembered position no longer
  // holds.
  CursorPosChanged();
  std::vector<TField*> fields = GetFieldList(key_fields);
  TRecordBuffer buffer = TempBuffer();
  TempState temp(*this, dsCalcFields, buffer);
  InternalFirst();
  bool found = false;
  while (!found && GetRecord(buffer, gmNext, true) == grOK)
    found = KeyMatches(fields, key_values, options);
  return found;
}

// BeforeScroll fires even when the search fails, but AfterScroll and the rebuilt window come only
// with a match.
bool TDataSet::Locate(std::string_view key_fields, const TVariant& key_values, unsigned options) {
  CheckBrowseMode();
  DoBeforeScroll();
  bool found = LocateRecord(key_fields, key_values, options, true);
  if (found) {
    // The cursor still stands on the match, so Resync reads exactly that record and places it
    // mid-window where enough records precede it.
    Resync(rmExact | rmCenter);
    DoAfterScroll();
  }
  return found;
}

// Matches whole values with regard to case, since no options are passed, and returns Null when no
// record fits.
TVariant TDataSet::Lookup(std::string_view key_fields, const TVariant& key_values,
                          std::string_view result_fields) {
  if (!LocateRecord(key_fields, key_values, 0, false)) return TVariant::Null();
  return CalculatedValues(TempBuffer(), result_fields);
}

TVariant TDataSet::CalculatedValues(TRecordBuffer buffer, std::string_view field_names) {
  TempState temp(*this, dsCalcFields, buffer);
  // The requested fields may be calculated ones, so they are worked out for this buffer before
  // being read.
  CalculateFields(buffer);
  std::vector<TField*> fields = GetFieldList(field_names);
  // One field gives its plain value, several give an array in the order they were named.
  if (fields.size() == 1) return fields[0]->Value();
  TVariant::Array values;
  for (TField* field : fields) values.push_back(field->Value());
  return TVariant(std::move(values));
}

bool TDataSet::FindRecord(bool restart, bool go_forward) {
  (void)restart;
  (void)go_forward;
  found_ = false;
  return false;
}

}  // namespace platform
