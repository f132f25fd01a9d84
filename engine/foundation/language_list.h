#pragma once
// The languages a table can be created with: the names accepted after the
// LANGUAGE keyword and the Windows language ids stored in each data file's
// header, plus the sort orders each language offers.

#include <cstdint>
#include <span>
#include <string_view>

namespace kura {

// Plain byte order: every comparison under this id compares unsigned bytes.
inline constexpr std::uint16_t kAnsiStandardLanguageId = 0;

// Sort ids of the named sort orders (the high word of a locale id).
inline constexpr std::uint16_t kDefaultSortOrderId = 0;
inline constexpr std::uint16_t kGermanPhoneBookSortOrderId = 1;

struct TLanguageEntry {
  std::string_view Name;
  std::uint16_t LanguageId;
};

// All entries in their fixed order; the names are kept exactly as stored in
// existing tables, misspellings included.
std::span<const TLanguageEntry> LanguageList();

// primary OR (sub shifted left by 10), each taken as a byte.
constexpr std::uint16_t MakeLanguageID(unsigned primary, unsigned sub) {
  return static_cast<std::uint16_t>((primary & 0xFFu) | ((sub & 0xFFu) << 10));
}

// Language id in the low 16 bits, sort id in the high 16 bits.
constexpr std::uint32_t MakeLocaleID(std::uint16_t language_id, std::uint16_t sort_id) {
  return static_cast<std::uint32_t>(language_id) | (static_cast<std::uint32_t>(sort_id) << 16);
}

// Names are matched case-insensitively.
bool LanguageExists(std::string_view name);
// The id of the first matching entry; 0 ("ANSI Standard") when none matches.
std::uint16_t GetLanguageId(std::string_view name);

// Every language offers "Default Order"; the German entries also offer
// "German Phone Book Order". A language id not in the list offers only the
// default order.
bool SortOrderExists(std::uint16_t language_id, std::string_view name);
// The sort id of the named order, 0 when the language does not offer it.
std::uint16_t GetSortOrderId(std::uint16_t language_id, std::string_view name);

}  // namespace kura
