/*
 * Converts a text field's stored bytes to and from the other value types. Each typed getter parses
 * what GetAsString returns, and each typed setter formats its value and hands it to DoSetAsString,
 * so only those two touch the record's data. Text that does not parse raises a DatabaseError
 * naming the text and the field.
 */
#include "platform/data/string_field.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field_names.h"
#include "platform/data/number_format.h"

namespace platform {

Cp932String TStringField::GetAsString() const {
  // Most fields are short: their bytes are read on the stack, not into a
  // buffer of their own (a large export reads millions of them).
  const std::size_t size = DataSize() + 1;
  std::array<char, 256> small;
  std::vector<char> large;
  char* buffer = small.data();
  // 255 data bytes and the terminator still fit on the stack; 256 need the vector.
  if (size > small.size()) {
    large.resize(size);
    buffer = large.data();
  }
  // The byte past DataSize() stays zero, so the string built below, which ends at the first zero
  // byte, has a terminator even when the text fills the field.
  std::fill_n(buffer, size, '\0');
  if (!GetData(buffer)) return Cp932String();
  return Cp932String(std::string(buffer));
}

void TStringField::DoSetAsString(const Cp932String& value) {
  std::string bytes = Cp932Cut(value.bytes(), Size());
  // Padded with zeros because the dataset copies DataSize() bytes from this pointer, however short
  // the text is.
  bytes.resize(DataSize(), '\0');
  SetData(bytes.data());
}

// Only the first byte decides: "Yes" is true, "1" raises, and a null or empty text is false.
bool TStringField::GetAsBoolean() const {
  std::string text = GetAsString().bytes();
  if (text.empty()) return false;
  char c = text[0];
  if (c == 'T' || c == 't' || c == 'Y' || c == 'y') return true;
  if (c == 'F' || c == 'f' || c == 'N' || c == 'n') return false;
  DatabaseError(FormatMessage(SInvalidBoolValue, {MessageText(GetAsString()), DisplayName()}));
}

void TStringField::DoSetAsBoolean(bool value) {
  DoSetAsString(Cp932String(value ? "T" : "F"));
}

std::int64_t TStringField::GetAsLargeInt() const {
  std::int64_t value;
  Cp932String text = GetAsString();
  if (!TryTextToInt64(text.bytes(), value))
    DatabaseError(FormatMessage(SInvalidIntegerValue, {MessageText(text), DisplayName()}));
  return value;
}

void TStringField::DoSetAsLargeInt(std::int64_t value) {
  DoSetAsString(Cp932String(std::to_string(value)));
}

double TStringField::GetAsFloat() const {
  double value;
  Cp932String text = GetAsString();
  if (!TryTextToFloat(text.bytes(), value))
    DatabaseError(FormatMessage(SInvalidFloatValue, {MessageText(text), DisplayName()}));
  return value;
}

void TStringField::DoSetAsFloat(double value) { DoSetAsString(Cp932String(FloatToText(value))); }

TDateTime TStringField::GetAsDateTime() const {
  TDateTime value;
  Cp932String text = GetAsString();
  // A full date-time is tried first, then a time alone.
  if (!TryTextToDateTime(text.bytes(), value) && !TryTextToTime(text.bytes(), value))
    DatabaseError(FormatMessage(SInvalidDateTime, {MessageText(text), DisplayName()}));
  return value;
}

void TStringField::DoSetAsDateTime(TDateTime value) {
  DoSetAsString(Cp932String(FormatDateTime("c", value)));
}

}  // namespace platform
