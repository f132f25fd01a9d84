#pragma once
// Text comparison under a table's language: plain unsigned bytes for
// language id 0 ("ANSI Standard", the order of every table of the program),
// the locale formed from the language and sort id otherwise.
//
// Texts of language 0 are CP932: case folding touches only single-byte ASCII
// letters and never the trail byte of a double-byte character, which can
// equal an ASCII letter. Texts of the other languages are in the language's
// Windows code page.
//
// A comparison or case mapping the locale cannot perform raises 15878
// KURA_CANNOTLOADLDDRV; it never yields an arbitrary order.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kura {

// -1, 0 or 1 for a < b, a = b, a > b. `length` 0 compares whole NUL-terminated
// texts (for language 0 the NUL takes part, so a prefix sorts first);
// otherwise exactly `length` bytes of each.
int LocaleCompare(std::uint16_t language_id, std::uint16_t sort_id, const char* a, const char* b,
                  std::size_t length, bool case_insensitive);

// Compares two single characters (bytes), never ignoring case.
int LocaleCompareChar(std::uint16_t language_id, std::uint16_t sort_id, char a, char b);
// The same comparison, under the name LIKE and locate use.
int CompareChar(std::uint16_t language_id, std::uint16_t sort_id, char a, char b);

// Compares `n` bytes as unsigned values: 0 when equal, else 1 when a's byte
// is greater and -1 when smaller (the opposite when reversed). Stops at the
// first difference. An absent `a` gives 1.
int CompareBuffers(const void* a, const void* b, std::size_t n, bool reversed);

// Equality under language 0 ignoring case: only single-byte ASCII letters
// fold, never the trail byte of a double-byte character.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// Convert a NUL-terminated text in place.
void LocaleUpperCase(std::uint16_t language_id, std::uint16_t sort_id, char* text);
void LocaleLowerCase(std::uint16_t language_id, std::uint16_t sort_id, char* text);

// Whether texts under the locale id can be compared.
bool IsLocaleInstalled(std::uint32_t locale_id);

// True when `byte` starts a double-byte character in texts of the language
// (CP932 for language 0).
bool IsLanguageLeadByte(std::uint16_t language_id, unsigned char byte);

}  // namespace kura
