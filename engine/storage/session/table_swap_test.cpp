/*
 * Drives SwapTableFiles over small tables and checks the outcome by opening them again, not by
 * trusting file names alone. Each case builds an old table and a copy that differ in their
 * records, primary index and BLOB block size, so that Read can tell old, new and mixed apart. The
 * failure case uses the swap hook twice: first to count the file operations, then to break a fresh
 * pair of tables at each one in turn. The hook outlives a single swap, so the fixture removes it
 * at the end of a test.
 */
#include "engine/storage/session/table_swap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/file_list.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/index_header.h"
#include "engine/storage/files/record.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/record_file_fixture.h"
#include "platform/os/file_system.h"

namespace kura {
namespace {

// What a table holds, read through its shared table: a table whose files
// came from two different tables does not open, or reads a mixture.
struct TSwapTableState {
  std::vector<std::int32_t> Codes;
  // Comes from the index file, while the codes come from the data file. A successful open alone
  // would not show a lost index file, because TDataTable makes a new one when it is missing.
  bool NoPrimaryIndex = false;
  std::uint16_t DataBlobBlockSize = 0;
  // Asked of the BLOB file object apart from the table's own value: a pair that disagrees, such as
  // 1024 and 512, equals neither expected state.
  std::uint16_t BlobFileBlockSize = 0;
  friend bool operator==(const TSwapTableState&, const TSwapTableState&) = default;
};

// The old table: a primary index, BLOB blocks of 512, codes 1 to 3. The
// copy: no primary index, blocks of 1024, codes 7 and 8.
const TSwapTableState kOldState{{1, 2, 3}, false, 512, 512};
const TSwapTableState kNewState{{7, 8}, true, 1024, 1024};

class TableSwapTest : public testing::CursorTableTest {
 protected:
  // The hooks of these tests capture locals by reference. One left installed after a failed
  // assertion would be called by the next test's swap, when those locals are gone.
  ~TableSwapTest() override { SetTableSwapHook({}); }

  void MakeTables(const std::string& old_name, const std::string& new_name) {
    testing::TCursorTableShape shape;
    shape.Fields = {testing::Field("Code", kFieldTypeInteger),
                    testing::Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo)};
    shape.BlobBlockSize = 512;
    CreateTable(old_name, shape);
    AppendRecords(old_name, {1, 2, 3});
    // The shape is reused, so the copy keeps the fields of the old table and differs only in what
    // is set from here on.
    shape.PrimaryIndex = false;
    shape.BlobBlockSize = 1024;
    CreateTable(new_name, shape);
    AppendRecords(new_name, {7, 8});
  }

  TSwapTableState Read(const std::string& name) {
    TDataTable* table = nullptr;
    EXPECT_NO_THROW(Directory().OpenTable(name, table, {.Exclusive = true}));
    TSwapTableState state;
    state.NoPrimaryIndex = table->GetNoPrimaryIndex();
    state.DataBlobBlockSize = table->GetBlobBlockSize();
    state.BlobFileBlockSize = table->BlobFile().GetBlockSize();
    // Record numbers start at 1 and the count is the physical one, so deleted records come up too
    // and are skipped. Each record is released before the next is fetched.
    for (std::uint32_t r = 1; r <= table->GetPhysicalRecordCount(); ++r) {
      TRecord* record = nullptr;
      EXPECT_TRUE(table->GetRecord(nullptr, r, record, {.Forward = true}));
      if (!record->IsDeleted()) {
        state.Codes.push_back(testing::GetInteger(record->GetBuffer(), table->GetFieldDesc(1)));
      }
      table->ReleaseRecord(record);
    }
    EXPECT_NO_THROW(Directory().CloseTable(table, false, {}));
    return state;
  }

  bool Exists(const std::string& file) { return platform::GetFileAge(File(file)) != -1; }

  // The text is no table file, so a stale backup that survived a swap could not pass for the old
  // table when read back.
  void WriteStale(const std::string& file) { std::ofstream(File(file)) << "stale"; }

};

TEST_F(TableSwapTest, WithoutBackupsTheOldFilesAreGone) {
  MakeTables("books", "copy");
  SwapTableFiles(Directory(), "books", "copy", {.InMemory = false});
  EXPECT_EQ(Read("books"), kNewState);
  // The whole folder is compared, so a leftover moved-aside file or a remaining file of the copy
  // fails the test too.
  EXPECT_EQ((std::vector<std::string>{"books.BLB", "books.DAT", "books.IDX"}), FolderFiles());
}

TEST_F(TableSwapTest, BackupsAreTheOldTableAndReplaceOlderOnes) {
  MakeTables("books", "copy");
  WriteStale("books.IBK");
  WriteStale("books.BBK");
  SwapTableFiles(Directory(), "books", "copy", {.InMemory = false, .KeepBackups = true});
  EXPECT_EQ(Read("books"), kNewState);
  EXPECT_EQ((std::vector<std::string>{"books.BBK", "books.BLB", "books.DAT", "books.DBK",
                                      "books.IBK", "books.IDX"}),
            FolderFiles());
  // Put back under a table name, the backups are the old table again.
  for (const auto& [backup, file] : {std::pair{"books.DBK", "back.DAT"},
                                     std::pair{"books.IBK", "back.IDX"},
                                     std::pair{"books.BBK", "back.BLB"}}) {
    ASSERT_TRUE(platform::MoveFile(File(backup), File(file)));
  }
  EXPECT_EQ(Read("back"), kOldState);
}

TEST_F(TableSwapTest, AFailureAtAnyStepLeavesTheOldOrTheNewTableWhole) {
  for (const bool backups : {false, true}) {
    SCOPED_TRACE(backups ? "with backups" : "without backups");
    // One run without failure counts the file operations.
    int steps = 0;
    // Stays installed until the first round below replaces it, which happens before the next swap,
    // so the count no longer changes while it bounds the loop.
    SetTableSwapHook([&](TTableSwapStep, const std::string&) { ++steps; });
    MakeTables("count", "count_copy");
    WriteStale("count.DBK");
    SwapTableFiles(Directory(), "count", "count_copy", {.InMemory = false, .KeepBackups = backups});
    // Three files of the table move aside and three of the copy move in, which makes 6 before any
    // clean-up.
    ASSERT_GE(steps, 6);

    bool saw_old = false;
    bool saw_new = false;
    for (int k = 1; k <= steps; ++k) {
      SCOPED_TRACE(k);
      // Each round gets names of its own, such as "t3b" for step 3 with backups and "t3n" without,
      // so what a broken swap leaves behind cannot meet a later round.
      const std::string name = "t" + std::to_string(k) + (backups ? "b" : "n");
      MakeTables(name, name + "_copy");
      WriteStale(name + ".DBK");
      int seen = 0;
      SetTableSwapHook([&](TTableSwapStep, const std::string&) {
        // Only call k throws. With k = 3, calls 1 and 2 return, the third throws and any later
        // call passes again.
        if (++seen == k) throw std::runtime_error("injected");
      });
      // The swap must raise for every k, even when the failing step comes after the new table is
      // in place and only old files remain to be dealt with.
      EXPECT_THROW(SwapTableFiles(Directory(), name, name + "_copy",
                                  {.InMemory = false, .KeepBackups = backups}),
                   std::runtime_error);
      SetTableSwapHook({});
      const TSwapTableState state = Read(name);
      if (state == kOldState) {
        saw_old = true;
        // Nothing of the copy is lost either: it can be put in place again.
        EXPECT_EQ(Read(name + "_copy"), kNewState);
        // An older backup may go only once the new table stands, so a swap that was undone must
        // still have it.
        EXPECT_TRUE(Exists(name + ".DBK"));
      } else {
        saw_new = true;
        // Whatever is not exactly the old state must be exactly the new one, so a mixture of both
        // fails here.
        EXPECT_EQ(state, kNewState);
        EXPECT_FALSE(Exists(name + "_copy.DAT"));
      }
    }
    // Both outcomes must occur in each mode. Otherwise a swap that ended the same way wherever it
    // broke would pass the loop.
    EXPECT_TRUE(saw_old);
    EXPECT_TRUE(saw_new);
  }
}

TEST_F(TableSwapTest, InMemoryTablesSwapAmongMemoryFiles) {
  const std::vector<TFieldDescriptor> fields =
      testing::LaidOut({testing::Field("Code", kFieldTypeInteger),
                        testing::Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo)});
  const auto make = [&](const std::string& name, bool primary, std::uint16_t block_size) {
    TTableFilesDefinition definition;
    definition.Fields = fields;
    definition.BlobBlockSize = block_size;
    // Creating the files stores the text index slot just as the definition gives it, so it is
    // filled from a fresh header instead of being left unset.
    definition.Indexes[kTextIndexSlot] = TIndexHeader::Fresh().Slots[kTextIndexSlot];
    // Without this block the primary slot keeps its defaults, which the test expects to read back
    // as a table with no primary index.
    if (primary) {
      TIndexDescriptor& index = definition.Indexes[kPrimaryIndexSlot];
      index.KeyFieldCount = 1;
      index.FieldNumbers[0] = 1;
      index.KeySize = 5;
      index.Unique = 1;
    }
    TDataTable* table = nullptr;
    ASSERT_NO_THROW(Directory().GetTableForCreate(name, table, {.InMemory = true}, definition));
    ASSERT_NO_THROW(Directory().CloseTable(table, false, {}));
  };
  make("mem", true, 512);
  make("mem_copy", false, 1024);
  SwapTableFiles(Directory(), "mem", "mem_copy", {.InMemory = true, .KeepBackups = true});
  // Opened here and not through Read, which does not ask for a table in memory. The tables have no
  // records, so the primary index and the block size tell them apart.
  TDataTable* table = nullptr;
  ASSERT_NO_THROW(Directory().OpenTable("mem", table, {.Exclusive = true, .InMemory = true}));
  EXPECT_TRUE(table->GetNoPrimaryIndex());
  EXPECT_EQ(table->BlobFile().GetBlockSize(), 1024);
  ASSERT_NO_THROW(Directory().CloseTable(table, false, {}));
  EXPECT_FALSE(Directory().TableExists("mem_copy", true));
  EXPECT_TRUE(DefaultFileList().FileExists(Folder() + "mem.DBK", TFileKind::Memory));
  // Nothing of it reached the disk.
  EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(TableSwapTest, OpenTablesAndMissingCopiesAreRefusedBeforeAnyMove) {
  MakeTables("books", "copy");
  TDataTable* table = nullptr;
  // It is the copy that is open, not the table to be replaced: either one must stop the swap.
  ASSERT_NO_THROW(Directory().OpenTable("copy", table, {}));
  EXPECT_EQ(RaisedCode([&] { SwapTableFiles(Directory(), "books", "copy", {.InMemory = false}); }),
            KURA_OSEACCES);
  // With the copy closed again, the missing files of "none" are what the next swap must be refused
  // for.
  ASSERT_NO_THROW(Directory().CloseTable(table, false, {}));
  EXPECT_EQ(RaisedCode([&] { SwapTableFiles(Directory(), "books", "none", {.InMemory = false}); }),
            KURA_OSENOENT);
  // Reading both tables whole shows that neither refusal came after a file had already moved.
  EXPECT_EQ(Read("books"), kOldState);
  EXPECT_EQ(Read("copy"), kNewState);
}

}  // namespace
}  // namespace kura
