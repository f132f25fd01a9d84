/*
 * Keeps texts and their numbers in one vector and finds places in it by binary search under the
 * list's language. In a sorted list Add asks Find for the place before it inserts, and Find and
 * FindPrefix each hand their own comparison to Search. The search relies on items already standing
 * in the order of LanguageId and SortId, so after a change to either field Sort() has to run
 * before the next lookup; SetSorted(true) does nothing on a list already marked sorted.
 */
#include "engine/foundation/language_string_list.h"

#include <algorithm>

#include "engine/foundation/collation.h"

namespace kura {
namespace {

// Whole texts under the list's language, ignoring case.
int LocaleSortCompare(std::uint16_t language_id, std::uint16_t sort_id, const std::string& a,
                      const std::string& b) {
  return LocaleCompare(language_id, sort_id, a.c_str(), b.c_str(), 0, true);
}

}  // namespace

void TLanguageStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

int TLanguageStringList::Add(std::string_view text, std::intptr_t object) {
  int index = Count();
  if (sorted_ && Find(text, index) && duplicates_ == TDuplicates::dupIgnore) return index;
  Insert(index, text, object);
  return index;
}

void TLanguageStringList::Insert(int index, std::string_view text, std::intptr_t object) {
  if (index < 0 || index > Count()) index = Count();
  items_.insert(items_.begin() + index, Item{std::string(text), object});
}

void TLanguageStringList::Delete(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TLanguageStringList::Clear() { items_.clear(); }

template <typename Compare>
bool TLanguageStringList::Search(int low, int& index, Compare compare) const {
  bool found = false;
  int high = Count() - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int result = compare(items_[middle].text);
    if (result < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (result == 0) {
        found = true;
        // With high already one below middle, this ends the loop on the item just hit. Under
        // dupAccept the search goes on to the left and ends on the first equal item: in "a", "A",
        // "b" a search for "a" hits 1, then 0.
        if (duplicates_ != TDuplicates::dupAccept) low = middle;
      }
    }
  }
  index = low;
  return found;
}

bool TLanguageStringList::Find(std::string_view text, int& index) const {
  const std::string key(text);
  return Search(0, index, [&](const std::string& item) {
    return LocaleSortCompare(LanguageId, SortId, item, key);
  });
}

bool TLanguageStringList::FindPrefix(std::string_view text, int& index, std::size_t n) const {
  if (n == 0) return Find(text, index);
  // Both sides padded with NULs to n bytes, so no comparison reads past a text.
  auto prefix = [n](std::string_view s) {
    std::string p(s.substr(0, std::min(n, s.find('\0'))));
    p.resize(n, '\0');
    return p;
  };
  std::string key = prefix(text);
  // A negative index counts as 0. A low bound past the last item skips the loop and comes back
  // unchanged, with false.
  return Search(std::max(index, 0), index, [&](const std::string& item) {
    return LocaleCompare(LanguageId, SortId, prefix(item).c_str(), key.c_str(), n, true);
  });
}

void TLanguageStringList::Sort() {
  std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
    return LocaleSortCompare(LanguageId, SortId, a.text, b.text) < 0;
  });
}

}  // namespace kura
