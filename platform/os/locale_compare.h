#pragma once
// Locale-aware comparison and case mapping of 8-bit texts, standing in for
// the Windows calls CompareString, LCMapString and IsValidLocale.
//
// A locale id is a Windows LCID: language id in the low 16 bits, sort id in
// bits 16-19. Texts are bytes in the locale's Windows code page (CP932 for
// Japanese, windows-125x or 874 for the others); they are decoded and then
// compared with an ICU collator of the locale. Bytes the code page cannot
// decode still compare, each as a distinct private character, so that no
// text is refused and different bytes never become equal by accident.

#include <cstdint>

namespace platform {

// Comparison flags (the Windows values).
inline constexpr std::uint32_t NORM_IGNORECASE = 0x00000001;
inline constexpr std::uint32_t NORM_IGNORENONSPACE = 0x00000002;
inline constexpr std::uint32_t SORT_STRINGSORT = 0x00001000;

// Mapping flags.
inline constexpr std::uint32_t LCMAP_LOWERCASE = 0x00000100;
inline constexpr std::uint32_t LCMAP_UPPERCASE = 0x00000200;

// Results of CompareString; 0 means the comparison failed.
inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// True when texts of the locale can be compared and mapped.
bool IsValidLocale(std::uint32_t locale);

// The Windows ANSI code page of the locale's language, 0 when unknown.
unsigned LocaleCodePage(std::uint32_t locale);

// True when `byte` starts a double-byte character in the code page.
bool IsCodePageLeadByte(unsigned code_page, unsigned char byte);

// Compares two texts under the locale. A length of -1 means up to the
// terminating NUL. Strength follows the flags: NORM_IGNORENONSPACE ignores
// accents, NORM_IGNORECASE ignores case; punctuation always counts (string
// sort). Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN, or 0 when
// the locale is not valid or the comparison failed.
int CompareString(std::uint32_t locale, std::uint32_t flags, const char* a, int a_length,
                  const char* b, int b_length);

// Maps `length` bytes of `text` (-1: up to the NUL) to upper or lower case in
// place, character by character. A character whose mapping does not fit in
// the same number of bytes of the code page is left as it is. Returns false
// when the locale is not valid or the flags ask for no case mapping.
bool LCMapString(std::uint32_t locale, std::uint32_t flags, char* text, int length);

}  // namespace platform
