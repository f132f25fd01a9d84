/*
 * Checks a table's behaviour by its effect on the files in the fixture's folder: which files
 * exist, what the index header stores, which slot a new record takes and whether a lock is held.
 * Each test creates the parts table with CreateParts, opens it through a TProgram on the same
 * folder, changes it and compares the results. Order matters throughout: a file is removed or made
 * read-only before the open that must notice it, and stored bytes are read only after a flush, a
 * close or a call that writes them.
 */
#include "engine/storage/table/data_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "engine/foundation/engine_error.h"
#include "engine/storage/files/index_header.h"
#include "engine/foundation/little_endian.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/shared_table_fixture.h"

namespace kura {
namespace {

using testing::AppendPart;
using testing::PartCode;
using testing::SharedTableTest;
using testing::TPartsShape;
using testing::TProgram;

// The index header's active record count as stored.
std::uint32_t StoredActiveCount(const std::vector<std::uint8_t>& index_bytes) {
  // Decode gets only a pointer, no length, so the caller must pass at least a whole index header.
  TIndexHeader header;
  header.Decode(index_bytes.data());
  return header.ActiveRecordCount;
}

class DataTableTest : public SharedTableTest {};

TEST_F(DataTableTest, AMissingIndexFileIsMadeAgainAndAMissingDataFileRefusesTheOpen) {
  CreateParts();
  ASSERT_EQ(std::remove(File("parts.IDX").c_str()), 0);
  TProgram program(Folder());
  TDataTable& table = program.Open();
  EXPECT_TRUE(table.IndexFileRecreated());
  // The index made again for this table without records is a header and nothing more.
  EXPECT_EQ(Bytes("parts.IDX").size(), kIndexHeaderSize);
  program.Close(table);

  // The table was closed above, so this second open has to go to the files and finds the data file
  // gone.
  ASSERT_EQ(std::remove(File("parts.DAT").c_str()), 0);
  TDataTable* refused = nullptr;
  EXPECT_EQ(RaisedCode([&] { program.Directory().OpenTable("parts", refused, {}); }),
            KURA_OSENOENT);
  // A refused open must not leave a half-opened table in the directory's list.
  EXPECT_TRUE(program.Directory().Tables().empty());
}

TEST_F(DataTableTest, OnlyATableWithBlobFieldsHasABlobFile) {
  for (const bool blobs : {false, true}) {
    SCOPED_TRACE(blobs);
    // Clears any file left from before, so that the check at the end speaks for this case alone.
    // The result is ignored because the file may not exist.
    std::remove(File("parts.BLB").c_str());
    CreateParts({.Blobs = blobs});
    TProgram program(Folder());
    TDataTable& table = program.Open();
    EXPECT_EQ(table.HasOpenBlobFile(), blobs);
    program.Close(table);
    struct stat st;
    // stat returns 0 when the file exists, so the comparison demands a file exactly when the table
    // has blob fields.
    EXPECT_EQ(stat(File("parts.BLB").c_str(), &st) == 0, blobs);
  }
}

TEST_F(DataTableTest, AReadOnlyDataFileMakesTheTableReadOnlyAndLockFree) {
  CreateParts();
  ASSERT_EQ(chmod(File("parts.DAT").c_str(), 0444), 0);
  TProgram program(Folder());
  TDataTable& table = program.Open();
  EXPECT_TRUE(table.ReadOnly());
  EXPECT_TRUE(table.ReadOnlyAttribute());
  EXPECT_FALSE(table.ReadLockB());
  EXPECT_FALSE(table.WriteLock());
  EXPECT_FALSE(table.LockRecord(1));
  EXPECT_FALSE(table.ReadLockBHeld() || table.WriteLockHeld() || table.IsRecordLocked(1));
  // Beyond the table's own answers, the data file itself must carry no lock.
  EXPECT_TRUE(RangeFree("parts.DAT", 0xFFFFFFFF));
  program.Close(table);
  chmod(File("parts.DAT").c_str(), 0644);
}

// The index header's flag decides whether a deleted slot is taken again:
// without a primary index records keep their insertion order.
TEST_F(DataTableTest, DeletedSlotsAreReusedOnlyWithAPrimaryIndex) {
  struct Case {
    bool primary;
    std::uint32_t new_slot;
  };
  // Codes 10, 20 and 30 fill slots 1 to 3 and slot 2 is deleted. Code 40 then lands in slot 2 with
  // a primary index, or in slot 4, after the last, without one.
  for (const Case c : {Case{true, 2}, Case{false, 4}}) {
    SCOPED_TRACE(c.primary);
    CreateParts({.PrimaryIndex = c.primary});
    TProgram program(Folder());
    TDataTable& table = program.Open();
    EXPECT_EQ(table.GetNoPrimaryIndex(), !c.primary);
    for (std::int32_t code : {10, 20, 30}) AppendPart(table, code);
    TRecord* second = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, 2, second, {.Forward = true}));
    table.DeleteRecord(second);
    // Deleting the record does not end the caller's hold on it; what GetRecord handed out is still
    // released here.
    table.ReleaseRecord(second);
    AppendPart(table, 40);
    EXPECT_EQ(PartCode(table, c.new_slot), 40);
    program.Close(table);
  }
}

// A sort that drops records (here by a limit and by DISTINCT) leaves the
// index header with the count of what it kept.
TEST_F(DataTableTest, ASortThatDropsRecordsStoresTheCountItKept) {
  struct Case {
    bool distinct;
    std::int64_t limit;
    std::uint32_t kept;
  };
  // Of the codes 3, 1, 3, 2, 1 a limit of 2 keeps two records. DISTINCT with -1, which sets no
  // limit, keeps one each of 1, 2 and 3.
  for (const Case c : {Case{false, 2, 2}, Case{true, -1, 3}}) {
    CreateParts({.PrimaryIndex = false});
    TProgram program(Folder());
    TDataTable& table = program.Open("parts", true);
    for (std::int32_t code : {3, 1, 3, 2, 1}) testing::AppendPartBuffered(table, code);
    table.Flush();
    // Five stored before the sort shows that the lower count read after the close comes from the
    // sort.
    ASSERT_EQ(StoredActiveCount(Bytes("parts.IDX")), 5u);
    TSortRequest request;
    request.KeyFields = {table.GetFieldDesc(1)};
    request.Distinct = c.distinct;
    request.MaxRecords = c.limit;
    table.SortRecords(request);
    program.Close(table);
    EXPECT_EQ(StoredActiveCount(Bytes("parts.IDX")), c.kept);
  }
}

TEST_F(DataTableTest, RenameToBackupNamesAndBackOfTheIndexFile) {
  CreateParts({.Blobs = true});
  TProgram program(Folder());
  {
    TDataTable& table = program.Open("parts", true);
    AppendPart(table, 7);
    table.BackupIndexFile();
    EXPECT_EQ(Bytes("parts.IBK"), Bytes("parts.IDX"));
    // Makes the index differ from its backup: a count of 1 after the restore, not 2, proves that
    // the backup was copied back.
    AppendPart(table, 8);
    table.RestoreIndexFile({.SkipCopy = false, .DeleteBackup = true});
    EXPECT_EQ(StoredActiveCount(Bytes("parts.IDX")), 1u);
    EXPECT_TRUE(Bytes("parts.IBK").empty());
    program.Close(table);
  }
  // The rename comes after the close. The table was created with blob fields so that there is a
  // third file to take a backup name.
  ASSERT_NO_THROW(
      program.Directory().RenameTable("parts", "old", {.InMemory = false, .ToBackup = true}));
  for (const char* name : {"old.DBK", "old.IBK", "old.BBK"}) EXPECT_FALSE(Bytes(name).empty()) << name;
  EXPECT_FALSE(program.Directory().TableExists("parts", false));
}

}  // namespace
}  // namespace kura
