#pragma once
// Tables for the record-editing tests: made through a cursor's CreateTable
// with a primary index on the first field and the secondary indexes asked
// for, records built through the cursor's field access, and what a table
// holds read back in the order of each of its indexes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/testing/cursor_table_fixture.h"

namespace kura::testing {

struct TIndexShape {
  std::string Name;
  std::vector<std::uint16_t> Fields;
  bool Unique = false;
};

// The values of one record of a test table: an integer and a text per
// field; a field without a value is NULL.
struct TValues {
  std::optional<std::int32_t> Code;
  std::optional<std::string> Name;
  friend bool operator==(const TValues&, const TValues&) = default;
};

class EditingTableTest : public CursorTableTest {
 protected:
  // Creates the table with an exclusive cursor; the primary index is on
  // field 1 unless `primary` is false.
  void MakeTable(const std::string& name, std::vector<TFieldDescriptor> fields,
                 const std::vector<TIndexShape>& secondary, bool primary = true);
  // "books": Code integer (primary), Name string of 12 (index "ByName",
  // not unique), Memo (memo BLOB, left NULL by these tests).
  void MakeBooks();
  // `name`: Code integer (primary), Name string of 12 (index "ByName", not
  // unique), Serial integer (index "BySerial", unique).
  void MakeParts(const std::string& name);

  static std::vector<std::uint8_t> NewRecord(TDataCursor& cursor);
  // Integer and string fields by field number; nullopt writes NULL.
  static void PutInt(TDataCursor& cursor, std::vector<std::uint8_t>& record, std::uint16_t field,
                     std::optional<std::int32_t> value);
  static void PutText(TDataCursor& cursor, std::vector<std::uint8_t>& record, std::uint16_t field,
                      const std::optional<std::string>& value);
  static std::optional<std::int32_t> GetInt(TDataCursor& cursor, const std::uint8_t* record,
                                            std::uint16_t field);
  static std::optional<std::string> GetText(TDataCursor& cursor, const std::uint8_t* record,
                                            std::uint16_t field);
  // A record of Code (field 1) and Name (field 2), appended.
  static void Append(TDataCursor& cursor, std::optional<std::int32_t> code,
                     const std::optional<std::string>& name, bool reposition = true);
  // Reads the current record, then again with its lock, as an edit begins.
  static std::vector<std::uint8_t> BeginEdit(TDataCursor& cursor);
  // Stands on the record whose Code is `code`; leaves the primary index
  // active.
  static bool Find(TDataCursor& cursor, std::int32_t code);
  // The data and index headers verify, every index tree is sound, and
  // every record is found through each index by its keys (the record-ID
  // index for deleted slots too). Leaves the cursor without a position.
  static void ExpectTableSound(TDataCursor& cursor);
  // The closed table passes the table verification.
  void ExpectTableVerifies(const std::string& name);
  // Code and Name of every record in the order of index `slot`.
  static std::vector<TValues> Walk(TDataCursor& cursor, std::uint8_t slot);
};

}  // namespace kura::testing
