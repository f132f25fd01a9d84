#pragma once
// The LIKE predicate: "%" matches any run of characters, "_" exactly one
// character; there is no escape character. Characters compare one at a time
// under the caller's language, case-sensitively (language 0: by byte). A
// double-byte character is one character: a match starts only on a
// character boundary, and "_" takes the whole character.

#include <cstdint>

namespace kura {

// True when the NUL-terminated text matches the NUL-terminated pattern.
bool MatchLike(std::uint16_t language_id, std::uint16_t sort_id, const char* text,
               const char* pattern);

}  // namespace kura
