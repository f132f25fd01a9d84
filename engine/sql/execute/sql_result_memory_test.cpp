// A SELECT's result kept in memory behind its cursor must read exactly as
// the same result written to its table: the same records (header bytes
// included), record numbers, bookmarks, end codes and positions, whatever
// the caller does; and work the memory cannot do must find the records in
// the table, the cursor where it stood.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/foundation/little_endian.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/testing/sql_table_fixture.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/cursor/filter.h"
#include "engine/storage/session/data_session.h"

namespace kura {
namespace {

using TSqlRows = testing::TSqlTextRows;

class SqlResultMemoryTest : public testing::SqlTableTest {
 protected:
  SqlResultMemoryTest() {
    Run("CREATE TABLE v (n INTEGER, t VARCHAR(20), m MONEY);"
        "INSERT INTO v VALUES (3, 'c', 1.5); INSERT INTO v VALUES (1, 'a', NULL);"
        "INSERT INTO v VALUES (NULL, 'n', 2); INSERT INTO v VALUES (2, 'b', 0.25);"
        "INSERT INTO v VALUES (1, 'A', 7)");
  }

  // A prepared statement and its result after one execution.
  struct TRun {
    std::unique_ptr<TQueryStatement> Statement;
    TDataCursor* Result = nullptr;
  };
  TRun Execute(std::string_view sql) {
    TRun run;
    run.Statement = std::make_unique<TQueryStatement>(&Directory());
    run.Statement->Prepare(sql);
    run.Statement->Execute(run.Result);
    return run;
  }
  // The same result twice: kept in memory, and written to its table.
  std::pair<TRun, TRun> Twins(std::string_view sql) {
    TRun kept = Execute(sql);
    TRun written = Execute(sql);
    written.Result->WriteKeptRecords();
    return {std::move(kept), std::move(written)};
  }
};

// What a cursor shows after a step: the step's answer, the position and
// the bytes of the buffer and the cursor's own record image.
std::string ShownAfterResultStep(TDataCursor& cursor, const std::string& answer,
                                 const std::vector<std::uint8_t>& buffer) {
  std::ostringstream out;
  const TCursorPosition& at = cursor.Position();
  out << answer << " count=" << cursor.GetRecordCount() << " recno=" << cursor.GetRecordNumber()
      << " phys=" << cursor.GetPhysicalRecordNumber() << " bof=" << at.AtBeginning << " eof=" << at.AtEnd;
  std::array<std::uint8_t, 4> bookmark{};
  cursor.GetBookmark(bookmark.data());
  out << " bookmark=" << GetU32(bookmark.data()) << " buffer=";
  for (const std::uint8_t byte : buffer) out << static_cast<int>(byte) << ',';
  out << " image=";
  const std::uint8_t* image = cursor.GetCurrentRecordData();
  for (std::size_t i = 0; image != nullptr && i < buffer.size(); ++i) out << static_cast<int>(image[i]) << ',';
  return out.str();
}

// One walk over a result, step by step, as the dataset components and the
// engine move through a result.
std::vector<std::string> WalkResultEveryWay(TDataCursor& cursor) {
  std::vector<std::string> shown;
  std::vector<std::uint8_t> buffer(cursor.GetRecordBufferSize(), 0xAB);
  const std::uint32_t count = cursor.GetRecordCount();
  const auto step = [&](const std::string& what, const std::function<std::string()>& run) {
    const std::string answer = run();
    shown.push_back(what + ": " + ShownAfterResultStep(cursor, answer, buffer));
  };
  const auto code = [](std::uint16_t c) { return std::to_string(c); };
  step("begin", [&] { cursor.SetToBegin(); return std::string(); });
  for (std::uint32_t i = 0; i < count + 2; ++i) step("next", [&] { return code(cursor.GetNextRecord(buffer.data())); });
  step("current at the end", [&] { return code(cursor.GetCurRecord(buffer.data(), false)); });
  for (std::uint32_t i = 0; i < count + 2; ++i) step("prior", [&] { return code(cursor.GetPriorRecord(buffer.data())); });
  step("current at the beginning", [&] { return code(cursor.GetCurRecord(buffer.data(), false)); });
  step("end", [&] { cursor.SetToEnd(); return std::string(); });
  step("prior from the end", [&] { return code(cursor.GetPriorRecord(buffer.data())); });
  step("current", [&] { return code(cursor.GetCurRecord(buffer.data(), false)); });
  for (const std::uint32_t n : {0u, 1u, count, count + 1, 2u}) {
    step("record number " + std::to_string(n), [&] { return std::to_string(cursor.SetToRecNo(n)); });
    step("current", [&] { return code(cursor.GetCurRecord(buffer.data(), false)); });
    step("next", [&] { return code(cursor.GetNextRecord(buffer.data())); });
  }
  for (const std::uint32_t n : {0u, 1u, count, count + 1, 0xFFFFFFFFu}) {
    for (const bool keep_flags : {false, true}) {
      std::array<std::uint8_t, 4> bookmark{};
      PutU32(bookmark.data(), n);
      step("bookmark " + std::to_string(n) + (keep_flags ? " keeping flags" : ""),
           [&] { return std::to_string(cursor.SetToBookmark(bookmark.data(), keep_flags)); });
      step("prior", [&] { return code(cursor.GetPriorRecord(buffer.data())); });
    }
  }
  step("cleared", [&] { cursor.ClearPosition(); return std::string(); });
  step("next", [&] { return code(cursor.GetNextRecord(buffer.data())); });
  step("cleared", [&] { cursor.ClearPosition(); return std::string(); });
  step("prior", [&] { return code(cursor.GetPriorRecord(buffer.data())); });
  step("block", [&] {
    cursor.SetToBegin();
    std::uint32_t taken = 3;
    std::vector<std::uint8_t> block(std::size_t{taken} * cursor.GetRecordBufferSize());
    const std::uint16_t c = cursor.ReadRecordBlock(taken, block.data());
    std::string text = code(c) + " taken=" + std::to_string(taken) + " ";
    for (std::size_t i = 0; i < std::size_t{taken} * cursor.GetRecordBufferSize(); ++i) {
      text += std::to_string(block[i]) + ",";
    }
    return text;
  });
  step("refresh", [&] { cursor.Refresh(); return std::string(); });
  step("current", [&] { return code(cursor.GetCurRecord(buffer.data(), false)); });
  return shown;
}

TEST_F(SqlResultMemoryTest, AResultKeptInMemoryReadsAsItsTableWouldInEveryWay) {
  const char* queries[] = {
      "SELECT n, t, m FROM v",
      "SELECT n, t FROM v WHERE n > 1",
      "SELECT t FROM v WHERE n = 3",
      "SELECT t FROM v WHERE n = 99",
      "SELECT n * 2, t || '!' FROM v ORDER BY 2 DESC",
      "SELECT m FROM v ORDER BY m TOP 2",
      "SELECT DISTINCT n FROM v WHERE n < 3",
      "SELECT COUNT(*) FROM v",
      "SELECT SUM(m), MAX(n) FROM v WHERE n < 3",
  };
  for (const char* sql : queries) {
    auto [kept, written] = Twins(sql);
    ASSERT_TRUE(kept.Result->KeepsRecordsInMemory()) << sql;
    ASSERT_FALSE(written.Result->KeepsRecordsInMemory()) << sql;
    EXPECT_EQ(WalkResultEveryWay(*kept.Result), WalkResultEveryWay(*written.Result)) << sql;
    // Reading needs no table: the records are still in memory.
    EXPECT_TRUE(kept.Result->KeepsRecordsInMemory()) << sql;
  }
}

TEST_F(SqlResultMemoryTest, WorkTheMemoryCannotDoFindsTheRecordsInTheTable) {
  // Each piece of work meets a result kept in memory whose cursor stands on
  // its second record, and its written twin in the same place.
  const char* sql = "SELECT n, t FROM v";
  struct TWork {
    const char* what;
    std::function<std::string(TDataCursor&)> run;
  };
  const auto rows_after = [](TDataCursor& cursor) {
    std::string text;
    std::vector<std::uint8_t> buffer(cursor.GetRecordBufferSize());
    while (cursor.GetNextRecord(buffer.data()) == 0) {
      text += testing::SqlTableTest::ValueText(cursor, 2, buffer.data()) + " ";
    }
    return text + "count=" + std::to_string(cursor.GetRecordCount());
  };
  const TWork works[] = {
      {"a filter",
       [&](TDataCursor& cursor) {
         TFilter* filter = nullptr;
         cursor.AddFilter({.Text = "n >= 2"}, filter);
         cursor.ActivateFilter(filter);
         cursor.SetToBegin();
         return rows_after(cursor);
       }},
      {"a clone on the same record",
       [&](TDataCursor& cursor) {
         std::unique_ptr<TDataCursor> clone = cursor.Clone();
         return rows_after(*clone) + " / " + rows_after(cursor);
       }},
      {"an edit of the current record",
       [&](TDataCursor& cursor) {
         std::vector<std::uint8_t> buffer(cursor.GetRecordBufferSize());
         const std::uint16_t locked = cursor.GetCurRecord(buffer.data(), true);
         cursor.PutField(2, buffer.data(), "edited");
         cursor.ModifyRecord(buffer.data(), {.ReleaseLock = true});
         cursor.SetToBegin();
         return std::to_string(locked) + " " + rows_after(cursor);
       }},
      {"a record copied for an append",
       [&](TDataCursor& cursor) {
         std::vector<std::uint8_t> buffer(cursor.GetRecordBufferSize());
         const std::uint16_t copied = cursor.CloneCurRecord(buffer.data());
         cursor.AppendRecord(buffer.data(), true);
         cursor.SetToBegin();
         return std::to_string(copied) + " " + rows_after(cursor);
       }},
      {"an emptied table", [&](TDataCursor& cursor) {
         cursor.EmptyTable();
         return rows_after(cursor);
       }},
  };
  for (const TWork& work : works) {
    auto [kept, written] = Twins(sql);
    std::vector<std::uint8_t> buffer(kept.Result->GetRecordBufferSize());
    for (TDataCursor* cursor : {kept.Result, written.Result}) {
      cursor->SetToBegin();
      ASSERT_EQ(cursor->GetNextRecord(buffer.data()), 0);
      ASSERT_EQ(cursor->GetNextRecord(buffer.data()), 0);
    }
    const std::string from_memory = work.run(*kept.Result);
    EXPECT_FALSE(kept.Result->KeepsRecordsInMemory()) << work.what;
    EXPECT_EQ(from_memory, work.run(*written.Result)) << work.what;
  }
}

TEST_F(SqlResultMemoryTest, ARecordCopiedWhereTheMemoryStoodGoesOnFromThere) {
  // Writing the kept records keeps the cursor's place: the next record
  // read after a filter is added is the one after the record it stood on.
  auto [kept, written] = Twins("SELECT n, t FROM v");
  for (TDataCursor* cursor : {kept.Result, written.Result}) {
    std::vector<std::uint8_t> buffer(cursor->GetRecordBufferSize());
    cursor->SetToBegin();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(cursor->GetNextRecord(buffer.data()), 0);
    TFilter* filter = nullptr;
    cursor->AddFilter({.Text = "t <> 'zz'"}, filter);
    cursor->ActivateFilter(filter);
    ASSERT_EQ(cursor->GetNextRecord(buffer.data()), 0);
    EXPECT_EQ(testing::SqlTableTest::ValueText(*cursor, 2, buffer.data()), "b");
    EXPECT_EQ(cursor->GetRecordNumber(), 4u);
  }
}

TEST_F(SqlResultMemoryTest, AResultThatOutgrowsItsMemoryGoesToItsTableAndTheNextOneFitsAgain) {
  TRun run = Execute("SELECT n, t FROM v");
  TDataCursor& result = *run.Result;
  const std::size_t size = result.GetRecordBufferSize();
  std::vector<std::uint8_t> record(size);
  const auto append = [&](std::int32_t n) {
    result.InitRecord(record.data());
    result.PutField(1, record.data(), &n);
    result.PutField(2, record.data(), ("r" + std::to_string(n)).c_str());
    result.AppendRecord(record.data(), false);
  };
  // Room for three records: the fourth sends all of them to the table.
  result.EmptyForResult(3 * size);
  for (std::int32_t n = 1; n <= 3; ++n) append(n);
  EXPECT_TRUE(result.KeepsRecordsInMemory());
  for (std::int32_t n = 4; n <= 6; ++n) append(n);
  EXPECT_FALSE(result.KeepsRecordsInMemory());
  result.SetToBegin();
  EXPECT_EQ(RowsOf(result), TSqlRows({"1|r1", "2|r2", "3|r3", "4|r4", "5|r5", "6|r6"}));
  // The next result starts from an empty table: nothing of the last stays,
  // and its record IDs start again as the emptied table's do.
  result.EmptyForResult(3 * size);
  append(7);
  append(8);
  EXPECT_TRUE(result.KeepsRecordsInMemory());
  result.SetToBegin();
  std::vector<std::uint8_t> buffer(size);
  ASSERT_EQ(result.GetNextRecord(buffer.data()), 0);
  EXPECT_EQ(TDataCursor::GetRecordId(buffer.data()), 1u);
  result.SetToBegin();
  EXPECT_EQ(RowsOf(result), TSqlRows({"7|r7", "8|r8"}));
  // A result that outgrew its memory is written the same way.
  result.WriteKeptRecords();
  result.SetToBegin();
  EXPECT_EQ(RowsOf(result), TSqlRows({"7|r7", "8|r8"}));
}

TEST_F(SqlResultMemoryTest, HeldDistinctAndOrderGiveTheRecordSortsRows) {
  // The same SELECT into a lasting table goes through the table's record
  // sort; kept in memory, DISTINCT and ORDER BY are worked out there. Both
  // must give the same rows in the same order.
  Run("INSERT INTO v VALUES (3, 'c', 1.5); INSERT INTO v VALUES (NULL, 'n', 2);"
      "INSERT INTO v VALUES (-4, 'a', NULL); INSERT INTO v VALUES (1, 'a', 3)");
  struct TCase {
    const char* columns;
    const char* rest;
  };
  const TCase cases[] = {
      {"DISTINCT n", "FROM v"},
      {"DISTINCT t", "FROM v"},
      {"DISTINCT n, t", "FROM v"},
      {"DISTINCT m, n", "FROM v WHERE n <> 3"},
      {"DISTINCT n * 0", "FROM v"},
      {"DISTINCT t", "FROM v TOP 2"},
      {"DISTINCT n", "FROM v WHERE n > 100"},
      {"n, t", "FROM v ORDER BY t DESC, n"},
      {"m", "FROM v ORDER BY m TOP 3"},
  };
  int made = 0;
  for (const TCase& c : cases) {
    const std::string table = "sorted" + std::to_string(++made);
    const std::string held = std::string("SELECT ") + c.columns + " " + c.rest;
    Run(std::string("SELECT ") + c.columns + " INTO " + table + " " + c.rest);
    EXPECT_EQ(Run(held), TableRows(table)) << held;
  }
}

TEST_F(SqlResultMemoryTest, ResultsThatNeedTheirTableAreWrittenThere) {
  // An INTO table is a lasting table; a filter left on a result by its
  // reader keeps filtering the next execution, as it did on the table.
  Run("SELECT n, t INTO kept FROM v WHERE n > 1");
  EXPECT_EQ(TableRows("kept"), TSqlRows({"3|c", "2|b"}));

  TQueryStatement statement(&Directory());
  statement.Prepare("SELECT n, t FROM v WHERE n >= ?");
  TDataCursor* result = nullptr;
  statement.Execute(result, {testing::IntegerParam(1)});
  ASSERT_TRUE(result->KeepsRecordsInMemory());
  TFilter* filter = nullptr;
  result->AddFilter({.Text = "t <> 'b'"}, filter);
  result->ActivateFilter(filter);
  statement.Execute(result, {testing::IntegerParam(2)});
  EXPECT_FALSE(result->KeepsRecordsInMemory());
  result->SetToBegin();
  EXPECT_EQ(RowsOf(*result), TSqlRows({"3|c"}));
  result->DropFilter(filter);
  statement.Execute(result, {testing::IntegerParam(2)});
  EXPECT_TRUE(result->KeepsRecordsInMemory());
  result->SetToBegin();
  EXPECT_EQ(RowsOf(*result), TSqlRows({"3|c", "2|b"}));
}

// The engine's files fail where the test says.
class SqlResultMemoryFaultTest : public SqlResultMemoryTest {
 protected:
  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
};

TEST_F(SqlResultMemoryFaultTest, ADiskFailingWhenTheTableIsNeededLosesNoRowOfTheResult) {
  // An exclusive table is written when its cache overflows: 10,240 records
  // (more than the cache holds, well within the memory budget) meet the
  // disk while they are written to the table.
  for (int i = 0; i < 11; ++i) Run("INSERT INTO v SELECT n, t, m FROM v");
  const char* sql = "SELECT n, t FROM v";
  const TSqlRows all = Run(sql);
  ASSERT_EQ(all.size(), 5u << 11);
  TSqlRows filtered;
  for (const std::string& row : all) {
    if (row[0] == '2' || row[0] == '3') filtered.push_back(row);
  }
  const auto add_filter = [](TDataCursor& result) {
    TFilter* filter = nullptr;
    result.AddFilter({.Text = "n >= 2"}, filter);
    result.ActivateFilter(filter);
    return filter;
  };
  // Counted once, then failed at the first, a middle and the last write.
  int writes = 0;
  {
    TRun run = Execute(sql);
    ASSERT_TRUE(run.Result->KeepsRecordsInMemory());
    faults_.Clear();
    add_filter(*run.Result);
    writes = faults_.Writes();
    ASSERT_GT(writes, 0);
  }
  int failures = 0;
  for (const testing::TFaultKind kind : {testing::TFaultKind::FailWrite, testing::TFaultKind::OutOfSpace}) {
    for (const int k : {1, (writes + 1) / 2, writes}) {
      TRun run = Execute(sql);
      TDataCursor& result = *run.Result;
      ASSERT_TRUE(result.KeepsRecordsInMemory());
      faults_.Arm(kind, k);
      bool failed = false;
      try {
        add_filter(result);
      } catch (const EKuraEngineError&) {
        failed = true;
      }
      const bool fired = faults_.Fired();
      faults_.Clear();
      EXPECT_EQ(failed, fired) << k;
      if (!failed) continue;
      ++failures;
      // The result is whole, and the next try finds the table.
      EXPECT_TRUE(result.KeepsRecordsInMemory()) << k;
      result.SetToBegin();
      EXPECT_TRUE(RowsOf(result) == all) << k;
      add_filter(result);
      result.SetToBegin();
      EXPECT_TRUE(RowsOf(result) == filtered) << k;
    }
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace kura
