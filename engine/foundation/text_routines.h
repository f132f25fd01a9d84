#pragma once
// Text helpers the engine shares. Texts are CP932: every search matches only
// at character boundaries and every cut keeps double-byte characters whole,
// because a trail byte can equal an ASCII character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/language_string_list.h"

namespace kura {

// Clears the list and appends the pieces of `text` split at every single
// blank (two blanks in a row give an empty piece); an empty text gives none.
void StringToWordList(std::string_view text, TLanguageStringList& list);

// head = the text before the first separator and text = the rest after it;
// without a separator head = text and text becomes empty.
void SplitFirst(std::string& text, char separator, std::string& head);

// `text` prefixed with `fill` until it is `width` bytes long.
std::string PadLeft(std::string_view text, std::size_t width, char fill);

// The first / last characters of at most `n` bytes.
std::string LeftChars(std::string_view text, std::size_t n);
std::string RightChars(std::string_view text, std::size_t n);

// 1-based start of the last occurrence of `part`, 0 when absent or when the
// text is empty.
std::size_t LastPos(std::string_view part, std::string_view text);

// Remove leading, trailing or both runs of `c` from a NUL-terminated text in
// place. A lead byte is never trimmed: it only occurs as part of a character.
void TrimCharLeft(char* text, char c);
void TrimCharRight(char* text, char c);
void TrimChar(char* text, char c);

// `text` without its leading / trailing run of `character`, one character of
// one or two bytes; the text is read character by character, so a trail
// byte equal to a single-byte character is never taken for it.
std::string_view TrimCharacterLeft(std::string_view text, std::string_view character);
std::string_view TrimCharacterRight(std::string_view text, std::string_view character);

// 1-based position of the first occurrence, 0 when absent or `part` is empty.
std::size_t PCharPos(std::string_view part, std::string_view text);
// Non-overlapping occurrences found left to right; 0 for an empty `part`.
std::size_t PCharCount(std::string_view part, std::string_view text);
// The length of `text` once every occurrence of `old_part` is replaced.
std::size_t ReplacedLength(std::string_view old_part, std::string_view new_part,
                           std::string_view text);
// `text` with every non-overlapping occurrence of `old_part` (left to right)
// replaced by `new_part`; a plain copy when the two are equal or `old_part`
// is empty.
std::string PCharReplace(std::string_view old_part, std::string_view new_part,
                         std::string_view text);

// Removes every CR and LF.
std::string RemoveLineBreaks(std::string_view text);

// Scanning from the end, each pair of adjacent quote characters becomes one.
// `quote` is '"' or '\'', any other value means both kinds.
void CollapseDoubledQuotes(char quote, std::string& text);

// False when exactly one list is absent or the counts differ; otherwise true
// when every item equals its partner under LocaleCompare, ignoring case.
bool SameStringLists(std::uint16_t language_id, std::uint16_t sort_id,
                     const TLanguageStringList* a, const TLanguageStringList* b);

// Makes `destination` an exact copy of `source`, capacity included.
template <typename T>
void AssignList(const std::vector<T>& source, std::vector<T>& destination) {
  destination.clear();
  destination.reserve(source.capacity());
  destination.assign(source.begin(), source.end());
}

// The byte offset of the first occurrence of `part` at or after `from` that
// starts on a character boundary, or npos.
std::size_t FindAtBoundary(std::string_view text, std::string_view part, std::size_t from = 0);

}  // namespace kura
