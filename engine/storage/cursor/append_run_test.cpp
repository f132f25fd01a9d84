// A run of appends inside a transaction shares one undo: a failure puts back
// every append of the run, so that the table stands as at the run's start
// until the caller rolls its transaction back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/session/data_directory.h"
#include "engine/storage/session/data_session.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/editing_table_fixture.h"
#include "engine/storage/testing/other_program.h"

namespace kura {
namespace {

using testing::TValues;

class AppendRunTest : public testing::EditingTableTest {
 protected:
  std::unique_ptr<TDataCursor> MakeParts(const std::string& name) {
    EditingTableTest::MakeParts(name);
    return OpenCursor(name);
  }

  static void AppendPart(TDataCursor& cursor, int code, int serial) {
    std::vector<std::uint8_t> record = NewRecord(cursor);
    PutInt(cursor, record, 1, code);
    PutText(cursor, record, 2, "n" + std::to_string(code % 10));
    PutInt(cursor, record, 3, serial);
    cursor.AppendRecord(record.data(), false);
  }

  // Every index of the table walks exactly `codes` (Code order); outside a
  // transaction the files verify too.
  static void ExpectParts(TDataCursor& cursor, std::vector<int> codes, bool in_transaction) {
    std::sort(codes.begin(), codes.end());
    std::vector<TValues> expected;
    for (const int code : codes) expected.push_back({code, "n" + std::to_string(code % 10)});
    cursor.Refresh();
    EXPECT_EQ(Walk(cursor, 0), expected);
    std::vector<TValues> by_name = Walk(cursor, 1);
    std::sort(by_name.begin(), by_name.end(), [](const TValues& a, const TValues& b) { return a.Code < b.Code; });
    EXPECT_EQ(by_name, expected);
    EXPECT_EQ(Walk(cursor, 2).size(), expected.size());
    EXPECT_EQ(cursor.Table()->GetActiveRecordCount(), expected.size());
    if (!in_transaction) ExpectTableSound(cursor);
  }

  // Every record of the table in the primary index's order, by Code: its
  // first `length` bytes as the cursor reads them.
  static std::map<int, std::vector<std::uint8_t>> RecordsByCode(TDataCursor& cursor, std::size_t length) {
    std::map<int, std::vector<std::uint8_t>> records;
    cursor.Refresh();
    cursor.ClearPosition();
    cursor.SetActiveIndexNumber(0);
    cursor.ResetRange();
    std::vector<std::uint8_t> record(cursor.GetRecordBufferSize());
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      const auto code = GetInt(cursor, record.data(), 1);
      records[code.value_or(-1)].assign(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(length));
    }
    return records;
  }
};

// Ends the cursor's run when the scope ends, while an exception unwinds too.
struct TRunScope {
  TDataCursor& Cursor;
  ~TRunScope() { Cursor.EndAppendRun(); }
};

TEST_F(AppendRunTest, OpensOnlyInsideATransactionAndOneAtATime) {
  auto cursor = MakeParts("opened");
  EXPECT_FALSE(cursor->BeginAppendRun()) << "no transaction";
  Directory().StartTransaction();
  EXPECT_TRUE(cursor->BeginAppendRun());
  EXPECT_TRUE(cursor->InAppendRun());
  EXPECT_FALSE(cursor->BeginAppendRun()) << "one open already";
  AppendPart(*cursor, 1, 101);
  cursor->EndAppendRun();
  EXPECT_FALSE(cursor->InAppendRun());
  Directory().Commit();
  ExpectParts(*cursor, {1}, false);
}

// A run that fails part-way, in its check (a duplicate of the primary or of
// the unique secondary key) or after the trees grew levels, puts back all
// its appends and only those: an earlier run of the transaction stays until
// the rollback the caller then owes, which finds the table as before the
// transaction. A run that does not fail stays through the commit. With
// caches of a few records and pages the transaction writes out inside its
// runs.
TEST_F(AppendRunTest, AFailurePutsBackTheWholeRunAndTheRollbackTheRest) {
  enum class TEnd { Commit, KeyOfThePrimary, KeyOfTheSecondary };
  struct TRunCase {
    const char* what;
    int rows;  // appended by the second run before its end
    TEnd end;
    bool small_caches;
    // Another cursor of the table reads it half-way through the run.
    bool read_midway = false;
  };
  const TRunCase cases[] = {
      {"first append of the run", 0, TEnd::KeyOfThePrimary, false},
      {"a few appends in", 3, TEnd::KeyOfTheSecondary, false},
      {"after the trees grew levels", 1200, TEnd::KeyOfThePrimary, false},
      {"after the trees grew levels, the secondary's", 1200, TEnd::KeyOfTheSecondary, false},
      {"committed", 1200, TEnd::Commit, false},
      {"small caches, first append", 0, TEnd::KeyOfThePrimary, true},
      {"small caches, after write-outs", 3000, TEnd::KeyOfThePrimary, true},
      {"small caches, after write-outs, the secondary's", 3000, TEnd::KeyOfTheSecondary, true},
      {"small caches, written out and committed", 3000, TEnd::Commit, true},
      {"read half-way, then failed", 1200, TEnd::KeyOfThePrimary, false, true},
      {"read half-way, small caches, then failed", 3000, TEnd::KeyOfTheSecondary, true, true},
      {"read half-way and committed", 1200, TEnd::Commit, false, true},
  };
  int tables = 0;
  for (const TRunCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.small_caches) Session().SetBufferLimits(512, 4, 256, 256, 4);
    const std::string name = "parts" + std::to_string(++tables);
    auto cursor = MakeParts(name);
    std::vector<int> before;
    for (int code = 1; code <= 20; ++code) {
      AppendPart(*cursor, code * 7 % 20 + 1, 1000 + code);
      before.push_back(code * 7 % 20 + 1);
    }
    const std::string data_file = Directory().Path() + "/" + name + ".DAT";
    const auto data_size = std::filesystem::file_size(data_file);
    auto reader = c.read_midway ? OpenCursor(name) : nullptr;
    Directory().StartTransaction();
    // An earlier run that ended without a failure.
    std::vector<int> earlier = before;
    {
      TRunScope scope{*cursor};
      ASSERT_TRUE(cursor->BeginAppendRun());
      for (int code = 30; code < 130; ++code) {
        AppendPart(*cursor, code, 2000 + code);
        earlier.push_back(code);
      }
    }
    std::vector<int> all = earlier;
    std::uint16_t code_raised = 0;
    try {
      TRunScope scope{*cursor};
      ASSERT_TRUE(cursor->BeginAppendRun());
      // A scattered order, for the trees to split pages as they go.
      for (int i = 0; i < c.rows; ++i) {
        const int code = 200 + (i * 611) % 3001;
        AppendPart(*cursor, code, 5000 + code);
        all.push_back(code);
        if (reader != nullptr && i == c.rows / 2) {
          reader->Refresh();
          EXPECT_EQ(Walk(*reader, 0).size(), all.size());
        }
      }
      if (c.end == TEnd::KeyOfTheSecondary) AppendPart(*cursor, 99999, 2050);
      if (c.end == TEnd::KeyOfThePrimary) AppendPart(*cursor, 50, 99999);
    } catch (const EKuraEngineError& e) {
      code_raised = e.ErrorCode;
    }
    EXPECT_FALSE(cursor->InAppendRun());
    if (c.small_caches && c.rows > 100) {
      EXPECT_GT(std::filesystem::file_size(data_file), data_size) << "nothing was written out";
    }
    if (c.end == TEnd::Commit) {
      EXPECT_EQ(code_raised, 0);
      Directory().Commit();
      ExpectParts(*cursor, all, false);
      reader.reset();
      cursor.reset();
      ExpectParts(*OpenCursor(name), all, false);
      continue;
    }
    EXPECT_EQ(code_raised, KURA_KEYVIOL);
    ExpectParts(*cursor, earlier, true);
    // The table takes appends as before, in a run and without one.
    {
      TRunScope scope{*cursor};
      ASSERT_TRUE(cursor->BeginAppendRun());
      AppendPart(*cursor, 10000, 10000);
    }
    AppendPart(*cursor, 10001, 10001);
    earlier.push_back(10000);
    earlier.push_back(10001);
    ExpectParts(*cursor, earlier, true);
    Directory().Rollback();
    ExpectParts(*cursor, before, false);
    reader.reset();
    cursor.reset();
    ExpectParts(*OpenCursor(name), before, false);
    EXPECT_EQ(std::filesystem::file_size(data_file), data_size);
  }
}

// A run's records as the appending cursor showed each, byte for byte:
// another cursor of this program reads them while the run goes on (and the
// run appends on after that read), the appending cursor after the commit,
// and another program that opens the table then.
TEST_F(AppendRunTest, TheRunsRecordsReadBackAsAppended) {
  struct TReadCase {
    const char* what;
    bool small_caches;  // the transaction writes out inside the run
    int rows;
  };
  const TReadCase cases[] = {
      {"default caches", false, 600},
      {"small caches", true, 3000},
  };
  int tables = 0;
  for (const TReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.small_caches) Session().SetBufferLimits(512, 4, 256, 256, 4);
    const std::string name = "seen" + std::to_string(++tables);
    auto cursor = MakeParts(name);
    const std::size_t length = cursor->Table()->DataFile().GetRecordLength();
    std::map<int, std::vector<std::uint8_t>> shown;
    const auto append = [&](int code) {
      AppendPart(*cursor, code, 5000 + code);
      shown[code].assign(cursor->CurrentRecord(), cursor->CurrentRecord() + length);
    };
    for (int code = 1; code <= 20; ++code) append(code);
    auto reader = OpenCursor(name);
    Directory().StartTransaction();
    {
      TRunScope scope{*cursor};
      ASSERT_TRUE(cursor->BeginAppendRun());
      for (int i = 0; i < c.rows; ++i) {
        // Codes in a scattered order, none twice (4001 is prime).
        append(100 + (i * 611) % 4001);
        if (i == c.rows / 3 || i == 2 * c.rows / 3) {
          EXPECT_TRUE(RecordsByCode(*reader, length) == shown) << "read in the run at " << i;
        }
      }
    }
    EXPECT_TRUE(RecordsByCode(*reader, length) == shown) << "read after the run";
    Directory().Commit();
    EXPECT_TRUE(RecordsByCode(*cursor, length) == shown) << "read after the commit";
    // Closed before the fork: the child would find this program's tables
    // open in its copy of the engine, and wait for their locks.
    reader.reset();
    cursor.reset();
    const std::string folder = Folder();
    testing::TOtherProgram other([&](int, int) {
      TDataSession session(false);
      TDataDirectory* directory = session.OpenDataDirectory("parts", folder);
      bool same = false;
      {
        TDataCursor theirs(directory);
        theirs.SetTableName(name);
        theirs.Open();
        same = RecordsByCode(theirs, length) == shown;
      }
      session.CloseDataDirectory(directory);
      return same ? 0 : 1;
    });
    ASSERT_GT(other.Pid, 0);
    EXPECT_EQ(other.Wait(), 0) << "another program read other records";
    ExpectTableSound(*OpenCursor(name));
  }
}

}  // namespace
}  // namespace kura
