#pragma once
// The texts of a sheet's XML, appended to a buffer without printf: escaped
// strings, numbers as the sheet stores them and cell addresses.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 text as element content: &, < and > escaped; a control character
// XML cannot hold becomes the sheet's own escape _xHHHH_.
void AppendXmlText(std::string& out, std::string_view utf8);

// The same, for an attribute value in double quotes: " escaped as well.
void AppendXmlAttribute(std::string& out, std::string_view utf8);

// Whether a string cell needs xml:space="preserve" to keep its blanks.
bool XmlTextNeedsPreserve(std::string_view utf8);

void AppendDecimal(std::string& out, std::uint64_t value);

// A cell's number: whole numbers below 10^15 as integers ("-1234"), others
// in the shortest form that reads back as the same double ("12.5",
// "1e+20"). Not a number or infinite: "0", which the sheet can hold.
void AppendSheetNumber(std::string& out, double value);

// The letters of 0-based column `column`: A to Z, then AA, AB, ...
std::string SheetColumnLetters(std::uint32_t column);

}  // namespace platform
