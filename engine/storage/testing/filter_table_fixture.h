#pragma once
// A table for filter tests, with fields of several types, NULLs, deleted
// slots and indexes of every kind a filter condition can use: unique and
// not, ascending and descending, case-sensitive and not. Rows are posted
// with their keys in every index and in the record-ID index, as record
// editing posts them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/testing/cursor_table_fixture.h"

namespace kura::testing {

// Fields of "items", by number.
inline constexpr std::uint16_t kItemCode = 1;    // integer, primary index
inline constexpr std::uint16_t kItemGroup = 2;   // integer, "ByGroup"
inline constexpr std::uint16_t kItemName = 3;    // string 6, "ByName" and "ByNameNoCase"
inline constexpr std::uint16_t kItemAmount = 4;  // float, "ByAmountDown" (descending)
inline constexpr std::uint16_t kItemDay = 5;     // date (day count), no index
inline constexpr std::uint16_t kItemNote = 6;    // string 4, no index

// Index slots of "items".
inline constexpr std::uint8_t kItemsByGroup = 1;
inline constexpr std::uint8_t kItemsByName = 2;
inline constexpr std::uint8_t kItemsByNameNoCase = 3;
inline constexpr std::uint8_t kItemsByAmountDown = 4;

struct TItem {
  std::int32_t Code = 0;
  std::optional<std::int32_t> Group;
  std::optional<std::string> Name;
  std::optional<double> Amount;
  std::optional<std::int32_t> Day;
  std::optional<std::string> Note;
  bool Deleted = false;  // posted, then deleted
};

class FilterTableTest : public CursorTableTest {
 protected:
  // Creates "items" with its indexes, its texts compared under the language.
  void CreateItems(std::uint16_t language_id = 0);
  // Posts the items through `writer` (open on "items") under the table's
  // write lock; returns the record numbers they took.
  std::vector<std::uint32_t> AddItems(TDataCursor& writer, const std::vector<TItem>& items);
  // The code of every record the cursor shows, from the first.
  static std::vector<std::int32_t> VisibleCodes(TDataCursor& cursor);
  // A record buffer of the cursor holding the item.
  static std::vector<std::uint8_t> RecordOf(const TDataCursor& cursor, const TItem& item);
};

}  // namespace kura::testing
