#pragma once
// The case-insensitive equality under which the engine matches table, field
// and directory names and paths (CP932 short strings).

#include <string_view>

namespace kura {

// True when both texts are equal without regard to case: single-byte letters
// fold, double-byte characters compare byte for byte.
bool SameName(std::string_view a, std::string_view b);

}  // namespace kura
