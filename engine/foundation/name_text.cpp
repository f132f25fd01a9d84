/*
 * Decides equality by length first; the locale comparison runs only on non-empty texts of equal
 * length.
 */
#include "engine/foundation/name_text.h"

#include "engine/foundation/collation.h"
#include "engine/foundation/language_list.h"

namespace kura {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  return LocaleCompare(kAnsiStandardLanguageId, 0, a.data(), b.data(), a.size(), true) == 0;
}

}  // namespace kura
