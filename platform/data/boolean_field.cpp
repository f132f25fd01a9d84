/*
 * Stores a boolean as a 16-bit 0 or 1 and converts it to and from two display texts.
 * SetDisplayValues splits these texts in advance, and both string methods use the parts.
 */
#include "platform/data/boolean_field.h"

#include <cstdint>

#include "platform/data/data_messages.h"
#include "platform/data/database_error.h"
#include "platform/data/field_names.h"

namespace platform {

void TBooleanField::SetDisplayValues(const Cp932String& values) {
  const std::string& text = values.bytes();
  std::size_t split = text.find(';');
  display_values_ = values;
  // "Yes;No" gives "Yes" and "No". Without a semicolon the whole text stands for true, and the
  // false text is left empty.
  true_text_ = text.substr(0, split);
  false_text_ = split == std::string::npos ? "" : text.substr(split + 1);
}

bool TBooleanField::GetAsBoolean() const {
  std::uint16_t value = 0;
  // A field without a value reads as false here, which is why GetAsString tests IsNull first.
  if (!GetData(&value)) return false;
  return value != 0;
}

void TBooleanField::DoSetAsBoolean(bool value) {
  std::uint16_t stored = value ? 1 : 0;
  SetData(&stored);
}

Cp932String TBooleanField::GetAsString() const {
  if (IsNull()) return Cp932String();
  return Cp932String(GetAsBoolean() ? true_text_ : false_text_);
}

void TBooleanField::DoSetAsString(const Cp932String& value) {
  const std::string& text = value.bytes();
  if (text.empty()) {
    Clear();
    return;
  }
  auto matches = [&](const std::string& display) {
    // An empty display text matches no input.
    if (display.empty()) return false;
    if (SameName(text, display)) return true;
    return text.size() == 1 && SameName(text, display.substr(0, 1));
  };
  // True is tried first, so a first letter shared by both texts means true. With "True;False", "f"
  // stores false and "fa" is refused.
  if (matches(true_text_)) {
    DoSetAsBoolean(true);
  } else if (matches(false_text_)) {
    DoSetAsBoolean(false);
  } else {
    DatabaseError(FormatMessage(SInvalidBoolValue, {MessageText(value), DisplayName()}));
  }
}

}  // namespace platform
