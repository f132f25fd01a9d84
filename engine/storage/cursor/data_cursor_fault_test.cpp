// What a cursor writes on its own (the record-ID index rebuilt at open, the
// text-index parameters saved at close) under a disk whose k-th write fails.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <utility>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/storage/files/record.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/raw_file.h"

namespace kura {
namespace {

using testing::ReadRawFile;

class DataCursorFaultTest : public testing::CursorTableTest {
 protected:
  // Runs the workload once without a fault, counting its writes, then once
  // with each of those writes failing. `run` arms the fault it is given
  // (0: none) and returns the writes it saw.
  void EachWriteFailing(const std::function<int(int)>& run) {
    const int writes = run(0);
    ASSERT_GT(writes, 0);
    for (int k = 1; k <= writes; ++k) {
      SCOPED_TRACE(k);
      run(k);
    }
  }
  // Arms the k-th write to fail (none for 0), runs the action, and returns
  // the code it raised and the writes it made.
  std::pair<std::uint16_t, int> Attempt(int fail_at, const std::function<void()>& action) {
    if (fail_at > 0) faults_.FailWrite(fail_at);
    else faults_.Clear();
    const std::uint16_t code = RaisedCode(action);
    const int writes = faults_.Writes();
    faults_.Clear();
    EXPECT_EQ(code, fail_at > 0 ? KURA_WRITEERR : 0);
    return {code, writes};
  }

  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
};

TEST_F(DataCursorFaultTest, AFailedRebuildOfTheRecordIdIndexLeavesTheRecordsAndNoTableOpen) {
  EachWriteFailing([&](int fail_at) {
    CreateTable("parts");
    AppendRecords("parts", {1, 2, -3, 4});
    const std::vector<std::uint8_t> records = ReadRawFile(File("parts.DAT"));
    std::filesystem::remove(File("parts.IDX"));
    auto cursor = NewCursor("parts");
    const auto [code, writes] = Attempt(fail_at, [&] { cursor->Open(); });
    EXPECT_EQ(cursor->IsOpen(), code == 0);
    cursor.reset();
    EXPECT_TRUE(Directory().Tables().empty());
    EXPECT_EQ(ReadRawFile(File("parts.DAT")), records);
    // The next open builds the whole record-ID index.
    cursor = OpenCursor("parts");
    EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), 3u);
    cursor->SetActiveIndexNumber(kRecordIdIndexSlot);
    for (std::uint32_t n = 1; n <= 4; ++n) {
      TRecord* record = nullptr;
      EXPECT_TRUE(cursor->Table()->GetRecord(nullptr, n, record, {.Forward = true}));
      std::array<std::uint8_t, kRecordIdIndexKeySize> key{};
      cursor->BuildRecordIdKey(record->GetBuffer(), record->GetBuffer(), key.data());
      cursor->Table()->ReleaseRecord(record);
      EXPECT_TRUE(cursor->KeyPointsToRecord(key.data(), n)) << n;
    }
    return writes;
  });
}

TEST_F(DataCursorFaultTest, AFailedSaveOfTheTextIndexParametersStillClosesTheCursor) {
  EachWriteFailing([&](int fail_at) {
    CreateTable("parts");
    auto keeper = OpenCursor("parts");
    auto cursor = OpenCursor("parts");
    TLanguageStringList words;
    words.Add("of");
    cursor->SetTextIndexParams(&words, DefaultSpaceChars(), DefaultIncludeChars());
    const int writes = Attempt(fail_at, [&] { cursor->Close(); }).second;
    EXPECT_FALSE(cursor->IsOpen());
    // The table stays open for the other cursor, without the write lock.
    EXPECT_EQ(keeper->Table()->OpenCount(), 1);
    EXPECT_FALSE(keeper->Table()->WriteLockHeld());
    return writes;
  });
}

TEST_F(DataCursorFaultTest, AFailedCreateLeavesNoTableOpenAndCanBeRepeated) {
  const auto definition = [] {
    TDataCursor::TTableDefinition d;
    d.Fields = {testing::Field("Code", kFieldTypeInteger),
                testing::Field("Notes", kFieldTypeBlob, 0, 0, kSubTypeMemo)};
    d.Fields[0].FieldNumber = 1;
    d.Fields[1].FieldNumber = 2;
    d.Indexes[kPrimaryIndexSlot].FieldNumbers[0] = 1;
    d.Overwrite = true;
    return d;
  };
  EachWriteFailing([&](int fail_at) {
    auto cursor = NewCursor("made", true);
    TDataCursor::TTableDefinition d = definition();
    const int writes = Attempt(fail_at, [&] { cursor->CreateTable(d); }).second;
    EXPECT_FALSE(cursor->IsOpen());
    EXPECT_TRUE(Directory().Tables().empty());
    // Made again whole over what the failure left.
    TDataCursor::TTableDefinition again = definition();
    cursor->CreateTable(again);
    cursor->Open();
    EXPECT_EQ(cursor->GetFieldCount(), 2);
    EXPECT_EQ(cursor->GetStopWords().Count(), 22);
    cursor->Close();
    return writes;
  });
}

}  // namespace
}  // namespace kura
