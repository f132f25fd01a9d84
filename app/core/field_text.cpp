/*
 * Turns text into field values and CP932 bytes into message text. AssignFieldText refuses a string
 * too long for its field, has FieldInputText tidy numbers, and leaves the conversion itself to the
 * field.
 */
#include "app/core/field_text.h"

#include <cstdio>

#include "platform/data/database_error.h"

namespace app {

bool IsCsvNumberField(const platform::TField& field) {
  switch (field.DataType()) {
    case platform::ftSmallint:
    case platform::ftInteger:
    case platform::ftWord:
    case platform::ftFloat:
    case platform::ftCurrency:
    case platform::ftAutoInc:
      return true;
    default:
      return false;
  }
}

bool IsNumberField(const platform::TField& field) {
  return IsCsvNumberField(field) || field.DataType() == platform::ftLargeint ||
         field.DataType() == platform::ftBCD;
}

Cp932String FieldInputText(const platform::TField& field, const Cp932String& text) {
  if (!IsNumberField(field)) return text;
  std::string number;
  // Commas go wherever they stand, blanks only at the ends: " 1,2 3 " becomes "12 3". Commas and
  // blanks alone give an empty text.
  for (char c : text.bytes()) {
    if (c != ',') number += c;
  }
  const std::size_t first = number.find_first_not_of(' ');
  if (first == std::string::npos) return Cp932String();
  number = number.substr(first, number.find_last_not_of(' ') - first + 1);
  return Cp932String(std::move(number));
}

void AssignFieldText(platform::TField& field, const Cp932String& text) {
  const bool sized_text = field.DataType() == platform::ftString ||
                          field.DataType() == platform::ftFixedChar ||
                          field.DataType() == platform::ftWideString;
  // The length is counted in CP932 bytes, so three kanji need a Size of 6.
  if (sized_text && text.size() > static_cast<std::size_t>(field.Size())) {
    platform::DatabaseError("値 '" + MessageName(text.bytes()) + "' は項目 '" +
                            MessageName(field.FieldName()) + "' (" + std::to_string(field.Size()) +
                            " バイト) に入りきりません");
  }
  field.SetAsString(FieldInputText(field, text));
}

std::string MessageName(const std::string& cp932) {
  try {
    return platform::Cp932ToUtf8(cp932);
  } catch (const platform::ECp932ConversionError&) {
    std::string shown;
    // Unsigned, because a signed char above 0x7F would be negative and pass for ASCII. One
    // unreadable byte brings the whole text here, so its good Japanese characters become escapes
    // too.
    for (unsigned char c : cp932) {
      if (c < 0x80) {
        shown += static_cast<char>(c);
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", c);
        shown += escape;
      }
    }
    return shown;
  }
}

}  // namespace app
