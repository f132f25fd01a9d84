#pragma once
// CP932 to UTF-8 through a table of every character, made once from iconv
// itself: a text decodes to the very bytes iconv gives it, without iconv's
// cost per call, which a large export pays once a cell.

#include <string>
#include <string_view>

namespace platform {

// Puts the UTF-8 of `cp932` in `out` and returns true. Returns false, with
// `out` in no particular state, where a byte is not a whole character of
// the table (a fault in the text, or no CP932 in iconv): iconv then tells
// what is wrong.
bool DecodeCp932ByTable(std::string_view cp932, std::string& out);

}  // namespace platform
