#pragma once
// A table with several indexes for the tests of keys, ranges and
// navigation, and a model of it: rows are added with their keys in every
// index (as record editing will), and the model gives the order each index
// shows them in.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/testing/cursor_table_fixture.h"

namespace kura::testing {

// Indexes of the "rows" table: the primary index on Code (unique), and
// secondary ones.
inline constexpr std::uint8_t kByGroup = 1;         // Grp, not unique
inline constexpr std::uint8_t kByGroupNameDown = 2;  // Grp, Name; descending as a whole
inline constexpr std::uint8_t kByName = 3;          // Name, not unique

struct TRow {
  std::int32_t Code = 0;
  std::int32_t Group = 0;
  std::string Name;
  std::uint32_t RecordId = 0;  // filled when added
};

class IndexedTableTest : public CursorTableTest {
 protected:
  // Creates "rows" (Code integer, Grp integer, Name string of 8).
  void CreateRows();
  // Adds the rows through `writer` (which must be open on the table), with
  // their keys in every index, under the table's write lock.
  void AddRows(TDataCursor& writer, std::vector<TRow>& rows);
  // Rows in the order index `slot` shows them.
  static std::vector<TRow> Ordered(std::vector<TRow> rows, std::uint8_t slot);
  // A record buffer of the cursor holding the row's values.
  static std::vector<std::uint8_t> RecordOf(const TDataCursor& cursor, const TRow& row);
  static std::int32_t CodeOf(const TDataCursor& cursor, const std::uint8_t* record);
  // Switches the active index and shows all of it.
  static void UseIndex(TDataCursor& cursor, std::uint8_t slot);
  // The codes of every record from the start (GetNextRecord) or from the
  // end (GetPriorRecord, listed in walking order).
  static std::vector<std::int32_t> WalkForward(TDataCursor& cursor);
  static std::vector<std::int32_t> WalkBackward(TDataCursor& cursor);
  static std::vector<std::int32_t> Codes(const std::vector<TRow>& rows);
};

}  // namespace kura::testing
