#pragma once
// Names and paths of the engine (CP932 short strings): trimming and the
// case-insensitive equality under which table, field and directory names and
// paths are matched.

#include <string>
#include <string_view>

namespace kura {

// `text` without leading and trailing blanks and control characters.
std::string TrimName(std::string_view text);

// True when both texts are equal without regard to case: single-byte letters
// fold, double-byte characters compare byte for byte.
bool SameName(std::string_view a, std::string_view b);

}  // namespace kura
