#pragma once
// Values moved between tables and files as text, by the rules the table copy
// and the CSV import share.

#include <string>

#include "platform/data/field.h"
#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// True for the field types a CSV file holds without quotes.
bool IsCsvNumberField(const platform::TField& field);

// True for the field types that take a number: the CSV number types, large
// integers and BCD.
bool IsNumberField(const platform::TField& field);

// `text` as a number field reads it: thousands separators and surrounding
// blanks dropped ("1,234 " is 1234). Other fields' texts stay as they are.
Cp932String FieldInputText(const platform::TField& field, const Cp932String& text);

// Assigns `text` to the field as its text form (FieldInputText). A text that
// a string field cannot hold whole is refused with EDatabaseError, never cut;
// conversion errors of the field propagate.
void AssignFieldText(platform::TField& field, const Cp932String& text);

// A CP932 name or value for a message (UTF-8); bytes that are not CP932 are
// shown as escapes.
std::string MessageName(const std::string& cp932);

}  // namespace app
