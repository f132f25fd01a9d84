#pragma once
// Orderings for the binary searches of the record, index page and BLOB block
// caches: -1 when the first number is below the second, 1 when above, 0
// when equal. The caches pass the number of their cached item first.

#include <cstdint>

namespace kura {

constexpr int CompareIntegers(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

constexpr int CompareRecordNumber(std::int64_t item_record_number, std::int64_t number) {
  return CompareIntegers(item_record_number, number);
}
constexpr int ComparePageNumber(std::int64_t item_page_number, std::int64_t number) {
  return CompareIntegers(item_page_number, number);
}
constexpr int CompareBlockNumber(std::int64_t item_block_number, std::int64_t number) {
  return CompareIntegers(item_block_number, number);
}
// Compares the numbers of two cached items; serves as a sort callback.
constexpr int CompareItemNumbers(std::int64_t a_number, std::int64_t b_number) {
  return CompareIntegers(a_number, b_number);
}

}  // namespace kura
