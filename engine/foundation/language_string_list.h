#pragma once
// A string list that sorts and searches under a table's language: items are
// compared with LocaleCompare, whole texts, ignoring case. Each item carries
// an associated number (the word lists keep occurrence counts there).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kura {

enum class TDuplicates { dupIgnore, dupAccept };

class TLanguageStringList {
 public:
  explicit TLanguageStringList(std::uint16_t language_id = 0, std::uint16_t sort_id = 0)
      : LanguageId(language_id), SortId(sort_id) {}

  std::uint16_t LanguageId;
  std::uint16_t SortId;

  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const { return items_.at(index).text; }
  std::intptr_t Objects(int index) const { return items_.at(index).object; }
  void SetObject(int index, std::intptr_t object) { items_.at(index).object = object; }

  std::size_t Capacity() const { return items_.capacity(); }
  void SetCapacity(std::size_t capacity) { items_.reserve(capacity); }

  bool Sorted() const { return sorted_; }
  // Sorting on switching it on.
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }

  // Appends, or in a sorted list inserts at the sorted place; a sorted list
  // that ignores duplicates returns the index of the equal item instead.
  int Add(std::string_view text, std::intptr_t object = 0);
  // Inserts at `index`; the caller keeps a sorted list in order.
  void Insert(int index, std::string_view text, std::intptr_t object = 0);
  void Delete(int index);
  void Clear();

  // Binary search of a sorted list. Returns whether an equal item was seen;
  // `index` is its position, or where `text` would be inserted.
  bool Find(std::string_view text, int& index) const;
  // The same search starting at `index` as the low bound, comparing only the
  // first `n` bytes of item and text.
  bool FindPrefix(std::string_view text, int& index, std::size_t n) const;

  void Sort();

 private:
  struct Item {
    std::string text;
    std::intptr_t object;
  };

  template <typename Compare>
  bool Search(int low, int& index, Compare compare) const;

  std::vector<Item> items_;
  bool sorted_ = false;
  TDuplicates duplicates_ = TDuplicates::dupIgnore;
};

}  // namespace kura
