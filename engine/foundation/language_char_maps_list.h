#pragma once
// Collation maps: the 256 byte values in the order of a language, used to
// find the lowest, highest, next and previous character when a filter is
// turned into an index range. Maps are built once per (language, sort) pair
// and kept; each request copies the map out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kura {

// Entry i is the byte value at position i when all 256 values are sorted.
using TCharMap = std::array<unsigned char, 256>;

class TLanguageCharMapsList {
 public:
  TLanguageCharMapsList() = default;
  TLanguageCharMapsList(const TLanguageCharMapsList&) = delete;
  TLanguageCharMapsList& operator=(const TLanguageCharMapsList&) = delete;

  // Looks the pair up and builds and keeps its map on first use.
  void GetCharMap(std::uint16_t language_id, std::uint16_t sort_id, TCharMap& map);

  // The identity for language 0; otherwise the byte values sorted with
  // LocaleCompareChar (equal values keep their byte order).
  static void BuildCharMap(std::uint16_t language_id, std::uint16_t sort_id, TCharMap& map);

  // The number of maps built so far.
  std::size_t Count();

 private:
  struct Entry {
    std::uint16_t LanguageId;
    std::uint16_t SortId;
    TCharMap Map;
  };

  std::mutex lock_;
  std::vector<Entry> entries_;
};

// GetCharMap of the running engine library's cache; raises 10758
// KURA_NOTINITIALIZED when the engine library is not started.
void GetLanguageCharMap(std::uint16_t language_id, std::uint16_t sort_id, TCharMap& map);

}  // namespace kura
