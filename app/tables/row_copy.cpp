/*
 * Copies the current record field by field, writing each value and reading it back to prove that
 * it survived.
 */
#include "app/tables/row_copy.h"

#include "app/core/field_text.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"

namespace app {

namespace {

bool IsTextColumn(const platform::TField& field) {
  switch (field.DataType()) {
    case platform::ftString:
    case platform::ftFixedChar:
    case platform::ftWideString:
      return true;
    default:
      return false;
  }
}

}  // namespace

void AssignKeepingValue(const platform::TField& from, platform::TField& to) {
  const platform::TVariant value = from.Value();
  try {
    to.SetValue(value);
  } catch (const std::exception& error) {
    // Rethrown as ERowCopy so that the message names the destination field.
    throw ERowCopy("field " + MessageName(to.FieldName()) + ": " + error.what());
  }
  // A blank has nothing to compare; SetValue has already run.
  if (value.IsBlank()) return;
  // A text cut to the field's size, or a fraction rounded away, would be a
  // value lost without a word.
  bool kept = true;
  // The destination's type picks the test: "12345" read back as "123" fails as text, and 2.5 read
  // back as 2 fails as a number. Other pairs, such as text into a number, rely on SetValue
  // throwing.
  if (IsTextColumn(to)) {
    kept = to.AsString() == from.AsString();
  } else if (IsNumberField(to) && IsNumberField(from)) {
    kept = to.AsFloat() == from.AsFloat();
  }
  if (!kept) {
    throw ERowCopy("field " + MessageName(to.FieldName()) + ": the value " + MessageName(from.AsString().bytes()) +
                   " does not fit");
  }
}

void CopyFieldsByName(platform::TDataSet& source, platform::TDataSet& destination) {
  for (int index = 0; index < source.FieldCount(); ++index) {
    const platform::TField& from = *source.Fields()[index];
    if (platform::TField* to = destination.FindField(from.FieldName())) AssignKeepingValue(from, *to);
  }
}

}  // namespace app
