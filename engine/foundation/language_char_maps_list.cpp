/*
 * Produces the 256 byte values in a language's collation order and caches each result.
 * GetLanguageCharMap finds the running library and forwards to its list, where GetCharMap scans
 * the kept entries and calls BuildCharMap on a miss. One mutex guards the entries.
 */
#include "engine/foundation/language_char_maps_list.h"

#include <algorithm>
#include <numeric>

#include "engine/foundation/collation.h"
#include "engine/foundation/engine_library.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/language_list.h"

namespace kura {

void TLanguageCharMapsList::GetCharMap(std::uint16_t language_id, std::uint16_t sort_id,
                                       TCharMap& map) {
  // Held through the build as well, so two threads asking for the same new pair cannot both append
  // an entry.
  std::lock_guard<std::mutex> guard(lock_);
  for (const Entry& entry : entries_) {
    if (entry.LanguageId == language_id && entry.SortId == sort_id) {
      map = entry.Map;
      return;
    }
  }
  // When the build throws, the append below is skipped and the cache stays as it was.
  BuildCharMap(language_id, sort_id, map);
  entries_.push_back(Entry{language_id, sort_id, map});
}

namespace {

// The order of two byte values under the language.
int CompareCharEntries(std::uint16_t language_id, std::uint16_t sort_id, unsigned char a,
                       unsigned char b) {
  return LocaleCompareChar(language_id, sort_id, static_cast<char>(a), static_cast<char>(b));
}

}  // namespace

void TLanguageCharMapsList::BuildCharMap(std::uint16_t language_id, std::uint16_t sort_id,
                                         TCharMap& map) {
  std::iota(map.begin(), map.end(), 0);
  // The identity is already plain byte order, so language 0 needs no locale comparison.
  if (language_id == kAnsiStandardLanguageId) return;
  std::stable_sort(map.begin(), map.end(), [&](unsigned char a, unsigned char b) {
    return CompareCharEntries(language_id, sort_id, a, b) < 0;
  });
}

std::size_t TLanguageCharMapsList::Count() {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_.size();
}

void GetLanguageCharMap(std::uint16_t language_id, std::uint16_t sort_id, TCharMap& map) {
  TEngineLibrary* library = RunningEngineLibrary();
  if (library == nullptr) RaiseEngineError(KURA_NOTINITIALIZED);
  library->LanguageCharMaps().GetCharMap(language_id, sort_id, map);
}

}  // namespace kura
