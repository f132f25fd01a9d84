#pragma once
// Validity tests for the integer texts of defaults, minimum and maximum
// values and literal constants: decimal integers with an optional sign and
// nothing else. Each answers false instead of raising.

#include <string_view>

namespace kura {

bool IsValidWordText(std::string_view text);      // 0 .. 65535
bool IsValidSmallIntText(std::string_view text);  // -32768 .. 32767
bool IsValidIntegerText(std::string_view text);   // 32-bit signed
bool IsValidLargeIntText(std::string_view text);  // 64-bit signed

}  // namespace kura
