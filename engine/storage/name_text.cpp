/*
 * Trims names and matches them without regard to case, the comparison going through the collation
 * under one fixed language ID.
 */
#include "engine/storage/name_text.h"

#include "engine/foundation/collation.h"
#include "engine/storage/language_list.h"

namespace kura {

std::string TrimName(std::string_view text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return std::string(text.substr(first, last - first));
}

bool SameName(std::string_view a, std::string_view b) {
  // LocaleCompare gets a single length for both texts, so unequal sizes must be settled first.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return LocaleCompare(kAnsiStandardLanguageId, 0, a.data(), b.data(), a.size(), true) == 0;
}

}  // namespace kura
