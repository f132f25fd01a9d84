// The scan of a whole table: exactly the records a walk of the cursor
// shows (in the order the data file keeps them), also after changes by
// another cursor or another program, and a clear error on a damaged file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/files/data_file.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/editing_table_fixture.h"

namespace kura {
namespace {

using testing::Field;
using testing::TValues;

class CursorScanTest : public testing::EditingTableTest {
 protected:
  // Code and Name of every record the scan hands out, in its order.
  static std::vector<TValues> Scanned(TDataCursor& cursor) {
    std::vector<TValues> rows;
    cursor.ScanRecords([&](const std::uint8_t* record) {
      rows.push_back({GetInt(cursor, record, 1), GetText(cursor, record, 2)});
    });
    return rows;
  }
  static std::vector<TValues> Sorted(std::vector<TValues> rows) {
    std::sort(rows.begin(), rows.end(), [](const TValues& a, const TValues& b) { return a.Code < b.Code; });
    return rows;
  }
  // The scan shows what a walk in primary-key order shows, and the cursor
  // stays on its record.
  static void ExpectScanShowsTheWalk(TDataCursor& cursor) {
    const std::vector<TValues> walked = Walk(cursor, kPrimaryIndexSlot);
    std::vector<std::uint8_t> record = NewRecord(cursor);
    cursor.SetToBegin();
    const bool on_record = cursor.GetNextRecord(record.data()) == 0;
    EXPECT_EQ(Sorted(Scanned(cursor)), walked);
    std::vector<std::uint8_t> after = NewRecord(cursor);
    if (on_record) {
      ASSERT_EQ(cursor.GetCurRecord(after.data(), false), 0);
      EXPECT_EQ(GetInt(cursor, after.data(), 1), GetInt(cursor, record.data(), 1)) << "the cursor kept its place";
    }
  }
  static void Delete(TDataCursor& cursor, std::int32_t code) {
    ASSERT_TRUE(Find(cursor, code));
    std::vector<std::uint8_t> record = NewRecord(cursor);
    ASSERT_EQ(cursor.GetCurRecord(record.data(), false), 0);
    cursor.DeleteRecord(record.data(), false);
  }
  static void Rename(TDataCursor& cursor, std::int32_t code, const std::string& name) {
    ASSERT_TRUE(Find(cursor, code));
    std::vector<std::uint8_t> record = BeginEdit(cursor);
    PutText(cursor, record, 2, name);
    cursor.ModifyRecord(record.data(), {.ReleaseLock = true, .Reposition = false});
  }
  void MakeList(const std::string& name, std::size_t filler_fields = 0) {
    std::vector<TFieldDescriptor> fields = {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 12)};
    for (std::size_t i = 0; i < filler_fields; ++i) {
      fields.push_back(Field("F" + std::to_string(i), kFieldTypeString, 250));
    }
    MakeTable(name, fields, {});
  }
};

TEST_F(CursorScanTest, TheScanShowsExactlyTheRecordsOfAWalk) {
  struct TCase {
    const char* name;
    std::size_t filler_fields;  // 250-byte texts that make the record long
    std::function<void(TDataCursor&)> fill;
  };
  const auto append_many = [](int count) {
    return [count](TDataCursor& cursor) {
      // Codes out of order, so that the file's order is not the key's.
      for (int i = 0; i < count; ++i) Append(cursor, (i * 7919) % count, "n" + std::to_string(i % 50));
    };
  };
  const std::vector<TCase> cases = {
      {"empty", 0, [](TDataCursor&) {}},
      {"one record", 0, [](TDataCursor& cursor) { Append(cursor, 1, "one"); }},
      {"deleted records", 0,
       [](TDataCursor& cursor) {
         for (int code = 1; code <= 10; ++code) Append(cursor, code, "n");
         for (const int code : {1, 5, 10}) Delete(cursor, code);
       }},
      {"every record deleted", 0,
       [](TDataCursor& cursor) {
         for (int code = 1; code <= 3; ++code) Append(cursor, code, "n");
         for (int code = 1; code <= 3; ++code) Delete(cursor, code);
       }},
      {"a deleted slot taken again", 0,
       [](TDataCursor& cursor) {
         for (int code = 1; code <= 5; ++code) Append(cursor, code, "n");
         Delete(cursor, 3);
         Append(cursor, 30, "again");
       }},
      {"records over many reads", 0, append_many(5000)},
      {"records longer than a read-ahead block", 40, append_many(300)},
      {"records as long as a scan's read", 250, append_many(20)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string table = "t" + std::to_string(&c - cases.data());
    MakeList(table, c.filler_fields);
    {
      auto writer = OpenCursor(table);
      c.fill(*writer);
    }
    // Shared, from the file; then exclusive with changes not yet written
    // (kept in the record cache until the close).
    auto shared = OpenCursor(table);
    ExpectScanShowsTheWalk(*shared);
    shared.reset();
    auto exclusive = OpenCursor(table, true);
    Append(*exclusive, -1, "new");
    if (Find(*exclusive, -1)) Rename(*exclusive, -1, "renamed");
    ExpectScanShowsTheWalk(*exclusive);
  }
}

TEST_F(CursorScanTest, ChangesOfAnotherCursorAndAnotherProgramAreSeen) {
  for (const bool strict : {false, true}) {
    SCOPED_TRACE(strict);
    Session().SetStrictChangeDetection(strict);
    const std::string table = strict ? "strict" : "loose";
    MakeList(table);
    auto reader = OpenCursor(table);
    for (int code = 1; code <= 3000; ++code) Append(*reader, code, "n");
    ExpectScanShowsTheWalk(*reader);

    // Another cursor of this program.
    auto other_cursor = OpenCursor(table);
    Delete(*other_cursor, 2);
    Rename(*other_cursor, 2999, "other cursor");
    Append(*other_cursor, 5000, "other cursor");
    ExpectScanShowsTheWalk(*reader);
    EXPECT_EQ(Sorted(Scanned(*reader)), Walk(*other_cursor, kPrimaryIndexSlot));

    // Another program: its own session and table on the same files.
    TDataSession other(false);
    TDataDirectory* directory = other.OpenDataDirectory("books", Folder());
    {
      TDataCursor writer(directory);
      writer.SetTableName(table);
      writer.Open();
      Delete(writer, 1);
      Rename(writer, 3000, "other program");
      for (int code = 6000; code < 6100; ++code) Append(writer, code, "other program");
      const std::vector<TValues> expected = Walk(writer, kPrimaryIndexSlot);
      EXPECT_EQ(Sorted(Scanned(*reader)), expected);
      writer.Close();
    }
    other.CloseDataDirectory(directory);
    ExpectScanShowsTheWalk(*reader);
    EXPECT_FALSE(reader->Table()->ReadLockBHeld()) << "the scan's read lock is let go";
  }
}

TEST_F(CursorScanTest, AnEncryptedTableIsScannedInTheClear) {
  testing::TCursorTableShape shape;
  shape.PrimaryIndex = false;
  shape.Encrypted = true;
  shape.Password = "secret";
  CreateTable("vault", shape);
  Session().AddPassword("secret");
  AppendRecords("vault", {4, -5, 6, 7});
  auto cursor = OpenCursor("vault");
  std::vector<std::optional<std::int32_t>> codes;
  cursor->ScanRecords([&](const std::uint8_t* record) { codes.push_back(GetInt(*cursor, record, 1)); });
  EXPECT_EQ(codes, (std::vector<std::optional<std::int32_t>>{4, 6, 7}));
}

TEST_F(CursorScanTest, AFileCutShortRaisesTheReadErrorAndKeepsNoLock) {
  MakeList("cut");
  {
    auto writer = OpenCursor("cut");
    for (int code = 1; code <= 5000; ++code) Append(*writer, code, "n");
  }
  auto cursor = OpenCursor("cut");
  // Another program's damage: the file loses the second half of its records.
  const std::string data = Folder() + "/cut.DAT";
  std::filesystem::resize_file(data, std::filesystem::file_size(data) / 2);
  int seen = 0;
  // The read error a walk reaching the cut gets.
  EXPECT_EQ(RaisedCode([&] { cursor->ScanRecords([&](const std::uint8_t*) { ++seen; }); }), KURA_READERR);
  EXPECT_GT(seen, 0);
  EXPECT_LT(seen, 5000);
  EXPECT_FALSE(cursor->Table()->ReadLockBHeld());
}

}  // namespace
}  // namespace kura
