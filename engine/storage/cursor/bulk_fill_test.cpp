// A bulk fill of an empty exclusive table reads back exactly as the same
// rows appended one by one: every index order, every key, what a seek
// finds, the counts, after a reopen too. A fill that fails, is cancelled or
// is left open when the cursor closes leaves the table empty and sound; a
// program killed in the middle of a fill leaves an empty table that opens
// and verifies.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/editing_table_fixture.h"

namespace kura {
namespace {

using testing::TValues;

// One row of the parts table: Code (primary), Name (index ByName, not
// unique), Serial (index BySerial, unique).
struct TPart {
  int Code;
  std::string Name;
  int Serial;
};

// What a table shows through one index: in its order, each record's values,
// its key and its record number.
struct TIndexView {
  std::vector<TValues> Rows;
  std::vector<std::vector<std::uint8_t>> Keys;
  std::vector<std::uint32_t> Numbers;
  friend bool operator==(const TIndexView&, const TIndexView&) = default;
};

class BulkFillTest : public testing::EditingTableTest {
 protected:
  std::unique_ptr<TDataCursor> MakeParts(const std::string& name) {
    EditingTableTest::MakeParts(name);
    return OpenCursor(name, true);
  }

  static void AppendPart(TDataCursor& cursor, const TPart& part) {
    std::vector<std::uint8_t> record = NewRecord(cursor);
    PutInt(cursor, record, 1, part.Code);
    PutText(cursor, record, 2, part.Name);
    PutInt(cursor, record, 3, part.Serial);
    cursor.AppendRecord(record.data(), true);
  }

  static TIndexView View(TDataCursor& cursor, std::uint8_t slot) {
    TIndexView view;
    cursor.ClearPosition();
    cursor.SetActiveIndexNumber(slot);
    cursor.ResetRange();
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      view.Rows.push_back({GetInt(cursor, record.data(), 1), GetText(cursor, record.data(), 2)});
      const std::uint8_t* key = cursor.GetCurrentKey();
      view.Keys.emplace_back(key, key + cursor.GetKeyLength());
      view.Numbers.push_back(cursor.GetPhysicalRecordNumber());
    }
    return view;
  }

  // What nearest seeks by Code and by Name find: the Code of the record
  // each lands on (0: none), for codes and names around every stored one.
  static std::vector<int> Seeks(TDataCursor& cursor, const std::vector<TPart>& parts) {
    std::vector<int> found;
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    const auto seek = [&](std::uint8_t slot, const std::function<void(std::vector<std::uint8_t>&)>& fill) {
      cursor.ClearPosition();
      cursor.SetActiveIndexNumber(slot);
      cursor.ResetRange();
      std::vector<std::uint8_t> probe = NewRecord(cursor);
      fill(probe);
      cursor.FindKey(false, probe.data(), 1, true, 0, nullptr);
      found.push_back(cursor.GetCurRecord(record.data(), false) == 0
                          ? GetInt(cursor, record.data(), 1).value_or(-1)
                          : 0);
    };
    for (const TPart& part : parts) {
      for (const int code : {part.Code - 1, part.Code, part.Code + 1}) {
        seek(kPrimaryIndexSlot, [&](std::vector<std::uint8_t>& probe) { PutInt(cursor, probe, 1, code); });
      }
      seek(1, [&](std::vector<std::uint8_t>& probe) { PutText(cursor, probe, 2, part.Name); });
      seek(1, [&](std::vector<std::uint8_t>& probe) { PutText(cursor, probe, 2, part.Name + "~"); });
    }
    return found;
  }

  struct TTableView {
    std::vector<TIndexView> Indexes;
    std::vector<int> Seeks;
    std::uint32_t Records = 0;
    std::uint32_t Active = 0;
    friend bool operator==(const TTableView&, const TTableView&) = default;
  };

  static TTableView ViewTable(TDataCursor& cursor, const std::vector<TPart>& parts) {
    TTableView view;
    for (const std::uint8_t slot : {std::uint8_t{kPrimaryIndexSlot}, std::uint8_t{1}, std::uint8_t{2}}) {
      view.Indexes.push_back(View(cursor, slot));
    }
    view.Seeks = Seeks(cursor, parts);
    view.Records = cursor.Table()->GetPhysicalRecordCount();
    view.Active = cursor.Table()->GetActiveRecordCount();
    return view;
  }

  // An exclusive table keeps its changes until it is flushed: the files are
  // checked as the flush leaves them.
  static void ExpectSound(TDataCursor& cursor) {
    cursor.Table()->Flush();
    ExpectTableSound(cursor);
  }

  static void ExpectEmpty(TDataCursor& cursor) {
    EXPECT_EQ(cursor.Table()->GetPhysicalRecordCount(), 0u);
    EXPECT_EQ(cursor.Table()->GetActiveRecordCount(), 0u);
    EXPECT_TRUE(View(cursor, kPrimaryIndexSlot).Rows.empty());
    ExpectSound(cursor);
  }
};

// Rows in a scattered order, names repeating, serials unique.
std::vector<TPart> Scattered(int count) {
  std::vector<TPart> parts;
  for (int i = 0; i < count; ++i) {
    const int code = 1 + (i * 7919) % 100003;
    parts.push_back({code, "n" + std::to_string(code % 13), 500000 - code});
  }
  return parts;
}

TEST_F(BulkFillTest, ReadsBackAsTheSameRowsAppendedOneByOne) {
  struct TFillCase {
    const char* what;
    std::vector<TPart> parts;
    bool small_caches;
  };
  const TFillCase cases[] = {
      {"no row", {}, false},
      {"one row", {{5, "five", 50}}, false},
      {"equal names", {{3, "same", 1}, {1, "same", 2}, {2, "same", 3}, {4, "other", 4}}, false},
      {"in key order", [] {
         std::vector<TPart> parts;
         for (int code = 1; code <= 3000; ++code) parts.push_back({code, "p" + std::to_string(code), code});
         return parts;
       }(), false},
      {"many rows over many pages under a root", Scattered(12000), false},
      {"many rows through small caches", Scattered(6000), true},
  };
  int tables = 0;
  for (const TFillCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.small_caches) Session().SetBufferLimits(512, 4, 256, 256, 4);
    const std::string one_by_one = "rows" + std::to_string(++tables);
    const std::string bulk = "bulk" + std::to_string(tables);
    TTableView expected;
    {
      auto cursor = MakeParts(one_by_one);
      for (const TPart& part : c.parts) AppendPart(*cursor, part);
      expected = ViewTable(*cursor, c.parts);
    }
    {
      auto cursor = MakeParts(bulk);
      ASSERT_TRUE(cursor->BeginBulkFill());
      for (const TPart& part : c.parts) AppendPart(*cursor, part);
      cursor->EndBulkFill();
      EXPECT_FALSE(cursor->InBulkFill());
      EXPECT_EQ(ViewTable(*cursor, c.parts), expected);
      ExpectSound(*cursor);
      // The table goes on taking rows one by one.
      AppendPart(*cursor, {200000, "late", 900000});
      EXPECT_EQ(View(*cursor, kPrimaryIndexSlot).Rows.back(), (TValues{200000, "late"}));
      ExpectSound(*cursor);
    }
    {
      auto reopened = OpenCursor(bulk, true);
      std::vector<TPart> with_late = c.parts;
      with_late.push_back({200000, "late", 900000});
      auto compared = OpenCursor(one_by_one, true);
      AppendPart(*compared, {200000, "late", 900000});
      EXPECT_EQ(ViewTable(*reopened, with_late), ViewTable(*compared, with_late));
    }
    ExpectTableVerifies(bulk);
  }
}

// A fill's records reach the data file 64 caches' worth (at most a
// megabyte) at a time, each write with its one journal write, not a cache's
// worth at a time; once
// the fill is over the cache is back to its configured size, whether the
// fill ended or was cancelled.
TEST_F(BulkFillTest, RecordsReachTheFileInLargeRunsAndTheCacheShrinksBack) {
  const std::vector<TPart> parts = Scattered(60000);
  for (const bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "ended" : "cancelled");
    auto cursor = MakeParts(ended ? "ended" : "cancelled");
    TDataFile& data = cursor->Table()->DataFile();
    ASSERT_GT(parts.size(), std::size_t{64} * data.RecordCacheCapacity());
    const std::uint32_t runs_before = data.RecordCacheStatistics().WriteRuns;
    ASSERT_TRUE(cursor->BeginBulkFill());
    for (const TPart& part : parts) AppendPart(*cursor, part);
    if (ended) {
      cursor->EndBulkFill();
      EXPECT_EQ(View(*cursor, kPrimaryIndexSlot).Rows.size(), parts.size());
      const std::size_t held = 64 * data.RecordCacheCapacity();
      EXPECT_LE(data.RecordCacheStatistics().WriteRuns - runs_before, parts.size() / held + 2);
    } else {
      cursor->CancelBulkFill();
      ExpectEmpty(*cursor);
    }
    EXPECT_EQ(data.RecordCacheSize(), data.RecordCacheCapacity());
    ExpectSound(*cursor);
  }
}

// Names of 40 bytes alike up to their last characters: keys that their
// first bytes do not tell apart, in every order an index can keep them
// (ascending, descending, without case, two fields), under language 0
// (byte order) and under a language's collation.
class BulkFillLongKeyTest : public BulkFillTest, public ::testing::WithParamInterface<std::uint16_t> {
 protected:
  static constexpr std::uint8_t kByName = 1, kByNameDown = 2, kByNameNoCase = 3, kBySerialDown = 4,
                                kByNameSerial = 5;

  std::unique_ptr<TDataCursor> MakeNames(const std::string& name) {
    TDataCursor::TTableDefinition d;
    d.LanguageId = GetParam();
    d.Fields = {testing::Field("Code", kFieldTypeInteger), testing::Field("Name", kFieldTypeString, 40),
                testing::Field("Serial", kFieldTypeInteger)};
    for (std::size_t i = 0; i < d.Fields.size(); ++i) d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
    d.Indexes[kPrimaryIndexSlot].KeyFieldCount = 1;
    d.Indexes[kPrimaryIndexSlot].FieldNumbers[0] = 1;
    d.Indexes[kPrimaryIndexSlot].Unique = 1;
    const auto index = [&](std::uint8_t slot, const char* index_name, std::vector<std::uint16_t> fields) -> TIndexDescriptor& {
      TIndexDescriptor& shape = d.Indexes[slot];
      shape.Name = index_name;
      shape.KeyFieldCount = static_cast<std::uint8_t>(fields.size());
      for (std::size_t f = 0; f < fields.size(); ++f) shape.FieldNumbers[f] = fields[f];
      return shape;
    };
    index(kByName, "ByName", {2});
    index(kByNameDown, "ByNameDown", {2}).Descending = 1;
    index(kByNameNoCase, "ByNameNoCase", {2}).CaseInsensitive = 1;
    index(kBySerialDown, "BySerialDown", {3}).Descending = 1;
    index(kByNameSerial, "ByNameSerial", {2, 3}).Unique = 1;
    d.SecondaryIndexCount = 5;
    d.Overwrite = true;
    NewCursor(name, true)->CreateTable(d);
    return OpenCursor(name, true);
  }

  static std::vector<TPart> AlikeNames() {
    const std::string alike = "a name shared by the first thirty-four";
    std::vector<TPart> parts;
    const char* const endings[] = {"", "a", "A", "b", "B", "ab", "aB", "Ab", "AB", "a", "~", " "};
    for (int i = 0; i < 600; ++i) {
      const int code = 1 + (i * 7919) % 100003;
      const char* ending = endings[code % std::size(endings)];
      std::string name = alike.substr(0, 40 - std::strlen(ending)) + ending;
      // Some names part early, within the first and the second eight bytes.
      if (code % 5 == 0) name[3] = 'Z';
      if (code % 7 == 0) name[11] = 'z';
      // Serials over both signs.
      parts.push_back({code, name, i % 2 == 0 ? code : -code});
    }
    return parts;
  }

  static std::vector<TIndexView> Views(TDataCursor& cursor) {
    std::vector<TIndexView> views;
    for (const std::uint8_t slot : {std::uint8_t{kPrimaryIndexSlot}, kByName, kByNameDown, kByNameNoCase,
                                    kBySerialDown, kByNameSerial}) {
      views.push_back(View(cursor, slot));
    }
    return views;
  }
};

TEST_P(BulkFillLongKeyTest, KeysAlikeInTheirFirstBytesReadBackAsAppendedOneByOne) {
  const std::vector<TPart> parts = AlikeNames();
  std::vector<TIndexView> expected;
  {
    auto cursor = MakeNames("names_one_by_one");
    for (const TPart& part : parts) AppendPart(*cursor, part);
    expected = Views(*cursor);
  }
  {
    auto cursor = MakeNames("names_bulk");
    ASSERT_TRUE(cursor->BeginBulkFill());
    for (const TPart& part : parts) AppendPart(*cursor, part);
    cursor->EndBulkFill();
    EXPECT_EQ(Views(*cursor), expected);
    ExpectSound(*cursor);
  }
  ExpectTableVerifies("names_bulk");
  // The rows the descending index shows first sort last by name.
  EXPECT_EQ(expected[2].Rows.front().Name, expected[1].Rows.back().Name);
}

TEST_P(BulkFillLongKeyTest, TwoKeysEqualPastTheirFirstBytesBreakAUniqueIndex) {
  auto cursor = MakeNames("names_twice");
  ASSERT_TRUE(cursor->BeginBulkFill());
  const std::vector<TPart> parts = AlikeNames();
  for (const TPart& part : parts) AppendPart(*cursor, part);
  // Code new, name and serial those of a stored row: only the unique index
  // on both finds the two equal.
  AppendPart(*cursor, {999999, parts[300].Name, parts[300].Serial});
  try {
    cursor->EndBulkFill();
    ADD_FAILURE() << "the fill ended";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_KEYVIOL);
  }
  ExpectEmpty(*cursor);
}

INSTANTIATE_TEST_SUITE_P(Languages, BulkFillLongKeyTest, ::testing::Values(0, 1033));

TEST_F(BulkFillTest, TheCursorShowsEachRowAppendedAndAReadEndsTheFill) {
  auto cursor = MakeParts("shown");
  ASSERT_TRUE(cursor->BeginBulkFill());
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  for (const TPart& part : Scattered(50)) {
    cursor->SetToEnd();
    AppendPart(*cursor, part);
    ASSERT_EQ(cursor->GetCurRecord(record.data(), false), 0);
    EXPECT_EQ(GetInt(*cursor, record.data(), 1), part.Code);
  }
  EXPECT_TRUE(cursor->InBulkFill());
  // A walk needs the indexes: it ends the fill first.
  EXPECT_EQ(View(*cursor, kPrimaryIndexSlot).Rows.size(), 50u);
  EXPECT_FALSE(cursor->InBulkFill());
  ExpectSound(*cursor);
}

TEST_F(BulkFillTest, AFillThatFailsOrIsNotEndedLeavesTheTableEmpty) {
  enum class TEnd { DuplicateCode, DuplicateSerial, Cancel, CloseOpen };
  const struct {
    const char* what;
    TEnd end;
    int rows;
  } cases[] = {
      {"a code twice", TEnd::DuplicateCode, 4000},
      {"a unique serial twice", TEnd::DuplicateSerial, 4000},
      {"cancelled half-way", TEnd::Cancel, 4000},
      {"the cursor closed before the end", TEnd::CloseOpen, 4000},
      {"a code twice in two rows", TEnd::DuplicateCode, 1},
  };
  int tables = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "failed" + std::to_string(++tables);
    auto cursor = MakeParts(name);
    ASSERT_TRUE(cursor->BeginBulkFill());
    const std::vector<TPart> parts = Scattered(c.rows);
    for (const TPart& part : parts) AppendPart(*cursor, part);
    if (c.end == TEnd::DuplicateCode) AppendPart(*cursor, {parts.front().Code, "again", 999999});
    if (c.end == TEnd::DuplicateSerial) AppendPart(*cursor, {999999, "again", parts.back().Serial});
    switch (c.end) {
      case TEnd::DuplicateCode:
      case TEnd::DuplicateSerial:
        try {
          cursor->EndBulkFill();
          ADD_FAILURE() << "the fill ended";
        } catch (const EKuraEngineError& e) {
          EXPECT_EQ(e.ErrorCode, KURA_KEYVIOL);
        }
        break;
      case TEnd::Cancel:
        cursor->CancelBulkFill();
        break;
      case TEnd::CloseOpen:
        cursor.reset();
        cursor = OpenCursor(name, true);
        break;
    }
    EXPECT_FALSE(cursor->InBulkFill());
    ExpectEmpty(*cursor);
    // The table is filled again as if nothing had happened.
    ASSERT_TRUE(cursor->BeginBulkFill());
    for (const TPart& part : parts) AppendPart(*cursor, part);
    cursor->EndBulkFill();
    EXPECT_EQ(View(*cursor, kPrimaryIndexSlot).Rows.size(), parts.size());
    cursor.reset();
    ExpectTableVerifies(name);
  }
}

TEST_F(BulkFillTest, IsRefusedWhereItCannotKeepItsPromise) {
  {
    MakeParts("shared");
    auto shared = OpenCursor("shared", false);
    EXPECT_FALSE(shared->BeginBulkFill()) << "shared";
  }
  {
    auto cursor = MakeParts("filled");
    AppendPart(*cursor, {1, "one", 1});
    EXPECT_FALSE(cursor->BeginBulkFill()) << "not empty";
  }
  {
    auto cursor = MakeParts("transaction");
    Directory().StartTransaction();
    EXPECT_FALSE(cursor->BeginBulkFill()) << "in a transaction";
    Directory().Rollback();
    ASSERT_TRUE(cursor->BeginBulkFill());
    EXPECT_FALSE(cursor->BeginBulkFill()) << "one open already";
    AppendPart(*cursor, {1, "one", 1});
    // A transaction's start flushes the table: the fill ends first.
    Directory().StartTransaction();
    EXPECT_FALSE(cursor->InBulkFill());
    Directory().Commit();
    EXPECT_EQ(View(*cursor, kPrimaryIndexSlot).Rows, (std::vector<TValues>{{1, "one"}}));
    ExpectSound(*cursor);
  }
}

// A child process fills the table through small caches, so that records
// are written out part-way, and is killed before the fill ends; or it ends
// the fill and is killed before the table is closed. The table then opens,
// holds no record and verifies.
TEST_F(BulkFillTest, AProgramKilledInTheMiddleLeavesAnEmptyTable) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "killed after the end" : "killed during the fill");
    const std::string name = ended ? "killed_ended" : "killed_filling";
    MakeParts(name).reset();
    const std::string data_file = Directory().Path() + "/" + name + ".DAT";
    const auto empty_size = std::filesystem::file_size(data_file);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      Session().SetBufferLimits(512, 4, 256, 256, 4);
      auto cursor = OpenCursor(name, true);
      if (!cursor->BeginBulkFill()) _exit(2);
      for (const TPart& part : Scattered(5000)) AppendPart(*cursor, part);
      if (ended) cursor->EndBulkFill();
      raise(SIGKILL);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_GT(std::filesystem::file_size(data_file), empty_size) << "nothing was written out";
    {
      auto cursor = OpenCursor(name, true);
      ExpectEmpty(*cursor);
    }
    ExpectTableVerifies(name);
  }
}

}  // namespace
}  // namespace kura
