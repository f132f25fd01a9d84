/*
 * Optimises small tables through TDataCursor::OptimizeTable and compares what is on disk
 * afterwards with a model kept in memory. MakeBooks fills a table and returns the books that
 * should survive. Walk reads them back through an index, while PhysicalCodes opens the table
 * beneath the cursors to see the record slots themselves. The tests cover the order and values of
 * the copied records, progress reports, refusals, and failures injected through the swap hook or a
 * faulty file list. OptimizeTable wants a closed, exclusive cursor, so runs meant to succeed get
 * one from NewCursor, and the result is read through others.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/foundation/testing/faulty_files.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/files/record.h"
#include "engine/storage/session/table_swap.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/foundation/testing/raised_code.h"
#include "engine/storage/testing/record_file_fixture.h"

namespace kura {
namespace {

// Fields of "books".
constexpr std::uint16_t kOptimizeId = 1;  // auto-increment, keyed by the primary index
constexpr std::uint16_t kOptimizeCode = 2;
constexpr std::uint16_t kOptimizeName = 3;
constexpr std::uint16_t kQty = 4;  // default 7
constexpr std::uint16_t kOptimizeMemo = 5;
// Passed to OpenBlob to write a memo; BookOf passes 1 to read one.
constexpr std::uint8_t kWriteBlob = 2;

// One live record as the tests compare them.
struct TBook {
  std::uint32_t Id = 0;
  std::int32_t Code = 0;
  std::string Name;
  bool QtyNull = false;
  // Held at 0 whenever QtyNull is set, by MakeBooks and BookOf alike, so that the comparison of
  // all members does not depend on what a NULL field leaves behind.
  std::int32_t Qty = 0;
  // Empty stands for a NULL memo; MakeBooks does not write an empty one.
  std::string Memo;
  friend bool operator==(const TBook&, const TBook&) = default;
};

class OptimizeTableTest : public testing::CursorTableTest {
 protected:
  // The hook is set through a free function and would outlive the fixture. The lambdas given to it
  // refer to locals of a test, so it is emptied here even when a test ends early.
  ~OptimizeTableTest() override { SetTableSwapHook({}); }

  // `count` books appended through a cursor, with codes in an order of
  // their own, every fourth quantity NULL and every third one with a memo;
  // then those whose ID `deleted` picks are deleted. The live books by code.
  std::map<std::int32_t, TBook> MakeBooks(const std::string& name, int count,
                                          const std::function<bool(std::uint32_t)>& deleted,
                                          bool encrypted = false) {
    testing::TCursorTableShape shape;
    TFieldDescriptor id = testing::Field("Id", kFieldTypeInteger, 0, 0, kSubTypeAutoInc);
    TFieldDescriptor qty = testing::Field("Qty", kFieldTypeInteger);
    qty.DefaultValue = "7";
    shape.Fields = {id, testing::Field("Code", kFieldTypeInteger),
                    testing::Field("Name", kFieldTypeString, 10), qty,
                    testing::Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo)};
    shape.BlobBlockSize = 512;
    shape.Encrypted = encrypted;
    shape.Password = encrypted ? "secret" : "";
    // Given to the session first, because the cursors that open the table afterwards are not
    // handed a password of their own.
    if (encrypted) Session().AddPassword("secret");
    CreateTable(name, shape);
    auto cursor = OpenCursor(name, true);
    TIndexDescriptor by_code;
    by_code.Name = "ByCode";
    by_code.FieldNumbers[0] = kOptimizeCode;
    cursor->AddSecondaryIndex(by_code, false);

    std::map<std::int32_t, TBook> books;
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    for (int i = 1; i <= count; ++i) {
      TBook book;
      // 7919 shares no factor with the counts used, so every i gets its own code from 1 to count.
      // With 1000 books, i = 1 gives 919 + 1 = 920 and i = 2 gives 838 + 1 = 839; with 40 the
      // codes run down from 40 to 1. Two books with the same code would replace each other in the
      // map.
      book.Code = (i * 7919) % count + 1;
      book.Name = "n" + std::to_string(book.Code);
      book.QtyNull = i % 4 == 0;
      book.Qty = book.QtyNull ? 0 : i % 10;
      if (i % 3 == 0) book.Memo = "memo of " + std::to_string(i);
      cursor->InitRecord(record.data());
      cursor->PutField(kOptimizeCode, record.data(), &book.Code);
      cursor->PutField(kOptimizeName, record.data(), book.Name.c_str());
      // A null pointer makes the quantity NULL outright, which must stay distinct from the
      // declared default of 7.
      cursor->PutField(kQty, record.data(), book.QtyNull ? nullptr : &book.Qty);
      if (!book.Memo.empty()) {
        std::uint32_t size = 0;
        EXPECT_EQ(cursor->OpenBlob(kOptimizeMemo, record.data(), kWriteBlob,
                                   {.TableDescriptors = true}, size),
                  0);
        EXPECT_EQ(cursor->PutBlob(kOptimizeMemo, record.data(), 0, book.Memo.data(),
                                  static_cast<std::uint32_t>(book.Memo.size()), true),
                  0);
      }
      cursor->AppendRecord(record.data(), true);
      // The append gives out the auto-increment ID, so the buffer holds it only from here on.
      book.Id = TDataCursor::GetRecordId(record.data());
      books[book.Code] = book;
    }
    // Deleting only after the last append keeps a later book from taking a freed slot, so the file
    // still has `count` slots; the failure test relies on finding 40.
    for (auto it = books.begin(); it != books.end();) {
      if (!deleted(it->second.Id)) {
        ++it;
        continue;
      }
      std::vector<std::uint8_t> key(cursor->GetRecordBufferSize());
      // Only the ID is filled in, which is enough for a search on the one field of the primary
      // index.
      TDataCursor::SetRecordId(key.data(), it->second.Id);
      EXPECT_TRUE(cursor->FindKey(false, key.data(), 1, false, 0, record.data()));
      cursor->DeleteRecord(record.data(), false);
      it = books.erase(it);
    }
    return books;
  }

  static TBook BookOf(TDataCursor& cursor, std::uint8_t* record) {
    TBook book;
    bool is_null = false;
    book.Id = TDataCursor::GetRecordId(record);
    cursor.GetField(kOptimizeCode, record, is_null, &book.Code);
    char name[16] = {};
    cursor.GetField(kOptimizeName, record, is_null, name);
    book.Name = name;
    cursor.GetField(kQty, record, book.QtyNull, &book.Qty);
    if (book.QtyNull) book.Qty = 0;
    // No buffer is passed, as only the null flag is wanted here; the text comes through the BLOB
    // calls below.
    cursor.GetField(kOptimizeMemo, record, is_null, nullptr);
    if (!is_null) {
      std::uint32_t size = 0;
      EXPECT_EQ(cursor.OpenBlob(kOptimizeMemo, record, 1, {.TableDescriptors = true}, size), 0);
      // OpenBlob has reported the memo's length, and the string must have that size before GetBlob
      // writes into it.
      book.Memo.resize(size);
      std::uint32_t count = 0;
      EXPECT_EQ(cursor.GetBlob(kOptimizeMemo, record, 0, book.Memo.data(), size, count, true), 0);
      cursor.FreeAllBlobs({.All = true});
    }
    return book;
  }

  // The live books in the order of `index`.
  std::vector<TBook> Walk(const std::string& name, const std::string& index) {
    auto cursor = OpenCursor(name, true);
    // An empty name stands for the primary index, which gives the books by ID.
    cursor->SetIndexName(index);
    std::vector<TBook> books;
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0) books.push_back(BookOf(*cursor, record.data()));
    return books;
  }

  // The codes of the table's physical record slots; a deleted slot reads 0.
  std::vector<std::int32_t> PhysicalCodes(const std::string& name) {
    TDataTable* table = nullptr;
    // Opened exclusively and beneath the cursors, because a cursor walk would not show deleted
    // slots. Cursors on the table have to be closed before this is called.
    EXPECT_NO_THROW(Directory().OpenTable(name, table, {.Exclusive = true}));
    std::vector<std::int32_t> codes;
    for (std::uint32_t r = 1; r <= table->GetPhysicalRecordCount(); ++r) {
      TRecord* record = nullptr;
      EXPECT_TRUE(table->GetRecord(nullptr, r, record, {.Forward = true}));
      codes.push_back(record->IsDeleted()
                          ? 0
                          : testing::GetInteger(record->GetBuffer(), table->GetFieldDesc(kOptimizeCode)));
      table->ReleaseRecord(record);
    }
    EXPECT_NO_THROW(Directory().CloseTable(table, false, {}));
    return codes;
  }

  static std::vector<TBook> ByCode(const std::map<std::int32_t, TBook>& books) {
    std::vector<TBook> list;
    // The map is keyed by code, so walking it already gives the order of the ByCode index.
    for (const auto& [code, book] : books) list.push_back(book);
    return list;
  }

  static std::vector<TBook> ById(const std::map<std::int32_t, TBook>& books) {
    std::vector<TBook> list = ByCode(books);
    std::sort(list.begin(), list.end(), [](const TBook& a, const TBook& b) { return a.Id < b.Id; });
    return list;
  }

};

// Of 1000 books those with IDs ending in 0 or 3 are deleted: the last one
// too, so the auto-increment counter is above every live ID.
bool DeletedId(std::uint32_t id) { return id % 5 == 0 || id % 5 == 3; }

// The rule in DeletedId takes two IDs in every five, 400 of 1000, which leaves 600 books for the
// copy.
TEST_F(OptimizeTableTest, LiveRecordsInIndexOrderKeepTheirIdsAndTheCounter) {
  for (const bool backup : {true, false}) {
    SCOPED_TRACE(backup ? "with backup" : "without backup");
    const std::string name = backup ? "kept" : "books";
    const std::map<std::int32_t, TBook> books = MakeBooks(name, 1000, DeletedId);
    ASSERT_EQ(books.size(), 600u);

    auto cursor = NewCursor(name, true);
    std::vector<std::uint16_t> progress;
    cursor->SetOptimizeProgressEvent(
        [&](TDataCursor&, std::uint16_t percent) { progress.push_back(percent); });
    cursor->OptimizeTable("ByCode", {.NoBackup = !backup, .ProgressWanted = true});
    EXPECT_FALSE(cursor->IsOpen());
    std::vector<std::uint16_t> fives;
    // One report for each five percent, twenty from 5 to 100, with none missing or repeated.
    for (std::uint16_t p = 5; p <= 100; p = static_cast<std::uint16_t>(p + 5)) fives.push_back(p);
    EXPECT_EQ(progress, fives);

    // Slots 1 to 600 in code order, every value as it was, NULL quantities
    // still NULL though the field has a default.
    std::vector<std::int32_t> codes;
    for (const auto& [code, book] : books) codes.push_back(code);
    EXPECT_EQ(PhysicalCodes(name), codes);
    EXPECT_EQ(Walk(name, "ByCode"), ByCode(books));
    EXPECT_EQ(Walk(name, ""), ById(books));

    auto after = OpenCursor(name, true);
    // The highest live ID is 999, as 1000 was deleted. A counter worked out from the copied
    // records would stand at 999 and give out 1000 a second time; the kept one gives out 1001.
    EXPECT_EQ(after->GetAutoIncCounter(), 1000u);
    std::vector<std::uint8_t> record(after->GetRecordBufferSize());
    after->InitRecord(record.data());
    after->AppendRecord(record.data(), false);
    EXPECT_EQ(TDataCursor::GetRecordId(record.data()), 1001u);
    after->Close();

    const std::vector<std::string> files = FolderFiles();
    for (const char* extension : {".DBK", ".IBK", ".BBK"}) {
      EXPECT_EQ(std::count(files.begin(), files.end(), name + extension), backup ? 1 : 0)
          << extension;
    }
  }
  // Nothing else is left beside the tables.
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"books.BLB", "books.DAT", "books.IDX", "kept.BBK",
                                               "kept.BLB", "kept.DAT", "kept.DBK", "kept.IBK",
                                               "kept.IDX"}));
}

TEST_F(OptimizeTableTest, AnEncryptedTableStaysEncryptedAndAnEmptyOneReportsOnlyTheEnd) {
  const std::map<std::int32_t, TBook> books = MakeBooks("secret", 30, DeletedId, true);
  auto cursor = NewCursor("secret", true);
  cursor->OptimizeTable("", {.NoBackup = true});
  EXPECT_EQ(Walk("secret", ""), ById(books));
  // Opened again so that the answers come from the new files and not from anything the cursor knew
  // before the run.
  cursor->Open();
  EXPECT_TRUE(cursor->GetTableEncrypted());
  EXPECT_EQ(cursor->GetTablePassword(), "secret");
  cursor->Close();

  // With a count of 0 the loop in MakeBooks is skipped, and so is its modulo by `count`. No record
  // is there to count, so 100 is the only report.
  MakeBooks("empty", 0, DeletedId);
  auto empty = NewCursor("empty", true);
  std::vector<std::uint16_t> progress;
  empty->SetOptimizeProgressEvent(
      [&](TDataCursor&, std::uint16_t percent) { progress.push_back(percent); });
  empty->OptimizeTable("ByCode", {.NoBackup = true, .ProgressWanted = true});
  EXPECT_EQ(progress, std::vector<std::uint16_t>{100});
  EXPECT_TRUE(PhysicalCodes("empty").empty());
}

// Each refusal gets a cursor that breaks one condition and meets the others, so that the code
// raised can come from that condition alone.
TEST_F(OptimizeTableTest, RefusalsComeBeforeAnythingIsMade) {
  MakeBooks("books", 10, DeletedId);
  const std::vector<std::string> files = FolderFiles();
  auto open = OpenCursor("books", true);
  EXPECT_EQ(RaisedCode([&] { open->OptimizeTable("", {.NoBackup = true}); }), KURA_TABLEOPEN);
  open->Close();
  auto shared = NewCursor("books");
  EXPECT_EQ(RaisedCode([&] { shared->OptimizeTable("", {.NoBackup = true}); }),
            KURA_NEEDEXCLACCESS);
  auto read_only = NewCursor("books", true);
  read_only->SetReadOnly(true);
  EXPECT_EQ(RaisedCode([&] { read_only->OptimizeTable("", {.NoBackup = true}); }), KURA_OSEACCES);
  auto unknown = NewCursor("books", true);
  EXPECT_EQ(RaisedCode([&] { unknown->OptimizeTable("ByNothing", {.NoBackup = true}); }),
            KURA_INVALIDINDEXNAME);
  // The cursor came in closed and has to be closed again after the refusal.
  EXPECT_FALSE(unknown->IsOpen());
  EXPECT_EQ(FolderFiles(), files);
}

// Whatever fails, the table is whole: before the new files are in place the
// old table with every record and its backups as they were, and no copy
// left beside it; after, the new table.
TEST_F(OptimizeTableTest, AFailureAnywhereLeavesTheOldOrTheNewTableWhole) {
  const std::map<std::int32_t, TBook> books = MakeBooks("books", 40, DeletedId);
  const std::vector<TBook> by_id = ById(books);
  // The number of slots tells which table is there: 40 before the run, 24 after it, since 16 of
  // the 40 books are deleted. A half-made copy would match neither number. The walk by ID must
  // give the same books in both cases.
  const auto whole = [&](bool& optimized) {
    const std::vector<std::int32_t> physical = PhysicalCodes("books");
    optimized = physical.size() == books.size();
    EXPECT_EQ(physical.size(), optimized ? books.size() : 40u);
    EXPECT_EQ(Walk("books", ""), by_id);
  };
  const auto clean = [&] {
    // Back to an unoptimised table for the next round.
    for (const std::string& file : FolderFiles()) std::filesystem::remove(File(file));
    // MakeBooks gives the same codes, IDs and deletions each time, so `by_id`, taken from the
    // first table, holds for every rebuilt one.
    MakeBooks("books", 40, DeletedId);
  };

  // A progress handler that gives up half-way, and every step of the swap.
  auto cursor = NewCursor("books", true);
  cursor->SetOptimizeProgressEvent([](TDataCursor&, std::uint16_t percent) {
    if (percent >= 50) throw std::runtime_error("cancelled");
  });
  EXPECT_THROW(cursor->OptimizeTable("ByCode", {.NoBackup = false, .ProgressWanted = true}),
               std::runtime_error);
  bool optimized = true;
  whole(optimized);
  EXPECT_FALSE(optimized);
  // There are no backup files although a backup was asked for, because the run ended before the
  // old table was touched.
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"books.BLB", "books.DAT", "books.IDX"}));

  int steps = 0;
  // A complete run first counts the steps of the swap. The loop then repeats the run once per
  // step, throwing at step 1, then at step 2, and so on to the last.
  SetTableSwapHook([&](TTableSwapStep, const std::string&) { ++steps; });
  NewCursor("books", true)->OptimizeTable("ByCode", {.NoBackup = false});
  clean();
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE(k);
    int seen = 0;
    SetTableSwapHook([&](TTableSwapStep, const std::string&) {
      if (++seen == k) throw std::runtime_error("injected");
    });
    EXPECT_THROW(NewCursor("books", true)->OptimizeTable("ByCode", {.NoBackup = false}),
                 std::runtime_error);
    // The hook refers to `seen`, which ends with this round, so it is removed before the table is
    // checked and rebuilt.
    SetTableSwapHook({});
    whole(optimized);
    // The exact files are compared only when the old table is back. A run that failed with the new
    // table already in place may have its backups beside it.
    if (!optimized) {
      EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"books.BLB", "books.DAT", "books.IDX"}));
    }
    clean();
  }

  // Every write of the run failing in turn: the copy is where they go.
  testing::TFileFaults faults;
  testing::TFaultyFileList files(faults);
  int writes = 0;
  {
    // The faulty list is the default only inside this block, so building and checking the tables
    // neither adds to the count nor meets a failing write.
    testing::TDefaultFileListScope use(files);
    faults.Clear();
    NewCursor("books", true)->OptimizeTable("ByCode", {.NoBackup = false});
    writes = faults.Writes();
  }
  // With no write counted, the loop below would not run at all and would prove nothing.
  ASSERT_GT(writes, 0);
  clean();
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE(k);
    {
      testing::TDefaultFileListScope use(files);
      faults.FailWrite(k);
      EXPECT_NE(RaisedCode([&] {
                  NewCursor("books", true)->OptimizeTable("ByCode", {.NoBackup = false});
                }),
                0);
      faults.Clear();
    }
    // No rebuild follows in this loop: each failed round must leave the old table as it was, and
    // the next round starts from it.
    whole(optimized);
    EXPECT_FALSE(optimized);
    EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"books.BLB", "books.DAT", "books.IDX"}));
  }
}

}  // namespace
}  // namespace kura
