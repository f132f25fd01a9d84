/*
 * Runs table restructures from end to end through TDataCursor, on files in a test folder and once
 * in memory. The fixture builds a small table, restructures it through a fresh exclusive cursor
 * while collecting progress and losses, then reads rows, file bytes and folder listings to see
 * what changed. Refused, stopped or failed runs are compared byte for byte with a snapshot taken
 * before; accepted runs are judged by what the table holds afterwards. Collected losses stay in
 * the fixture from one run to the next, so a test that checks them after several runs must clear
 * them itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/language_string_list.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/little_endian.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/testing/index_descriptors.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::Field;
using testing::Index;
using TDefinition = TDataCursor::TTableDefinition;
using TRestructure = TDataCursor::TRestructureDefinition;

// One row of the test table: a code, a name and an amount kept as text;
// nullopt is NULL.
struct TRestructureRow {
  std::int32_t Code = 0;
  std::optional<std::string> Name;
  std::optional<std::string> Amount;
};

// What the data-lost handler was told.
struct TLoss {
  int Cause;
  std::string Context;
  friend bool operator==(const TLoss&, const TLoss&) = default;
};

// "Code" integer (keyed by the primary index), "Name" string 20 and
// "Amount" string 10, with ids 1 to 3.
TDefinition Accounts() {
  TDefinition d;
  d.Fields = {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 20),
              Field("Amount", kFieldTypeString, 10)};
  for (std::size_t i = 0; i < d.Fields.size(); ++i) {
    // A restructure pairs old and new fields by this id and not by position, and index keys name
    // fields by it too.
    d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
  d.Indexes[kPrimaryIndexSlot] = Index("", {1});
  return d;
}

using TRestructureBytes = std::vector<char>;

// The text field "Amount" becomes an integer field ("x7" cannot).
void AmountAsInteger(TRestructure& r) {
  // The new descriptor replaces the old one together with its id, so id 3 is given again. That id
  // ties the integer field to the stored Amount values.
  r.Table.Fields[2] = Field("Amount", kFieldTypeInteger);
  r.Table.Fields[2].FieldNumber = 3;
}

// Holds the table name, the in-memory choice and what the restructures reported. Apart from Cursor
// and Opened, which hand their cursor to the caller, the helpers let go of their cursors before
// they return. A test must do the same before it calls Restructure, which needs the table for
// itself.
class RestructureTest : public testing::CursorTableTest {
 protected:
  RestructureTest() {
    // The private folder lies inside the test folder, so Listing and the tests can see whether a
    // restructure left temporary files there.
    std::filesystem::create_directory(File("private"));
    Session().SetPrivateDir(File("private/"));
  }

  // Cursors on the test table, in memory when the test says so.
  std::unique_ptr<TDataCursor> Cursor(bool exclusive = false) {
    auto cursor = NewCursor(name_, exclusive);
    cursor->SetInMemory(in_memory_);
    return cursor;
  }
  std::unique_ptr<TDataCursor> Opened(bool exclusive = false) {
    auto cursor = Cursor(exclusive);
    cursor->Open();
    return cursor;
  }

  // Creates the table under the current name_. The cursor ends with the call, so nothing holds the
  // table afterwards.
  void Make(TDefinition d = Accounts()) {
    auto cursor = Cursor(true);
    cursor->CreateTable(d);
  }

  // The table as it is, to be changed by the test.
  static TRestructure Same(TDefinition d = Accounts()) {
    // The result describes the definition passed in, not the table on disk. After an earlier
    // restructure, Same() therefore asks for the starting shape again.
    TRestructure r;
    r.Table = std::move(d);
    return r;
  }

  void Add(const std::vector<TRestructureRow>& rows) {
    auto cursor = Opened(true);
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    for (const TRestructureRow& row : rows) {
      // The one buffer serves all rows, so it is reset each time; a field that is not put
      // afterwards stays NULL instead of keeping the previous row's value.
      cursor->InitRecord(record.data());
      cursor->PutField(1, record.data(), &row.Code);
      if (row.Name) cursor->PutField(2, record.data(), row.Name->c_str());
      if (row.Amount) cursor->PutField(3, record.data(), row.Amount->c_str());
      cursor->AppendRecord(record.data(), false);
    }
  }

  // Every record in the table's primary order, each field shown as text
  // ("-" for NULL).
  std::vector<std::vector<std::string>> Rows() {
    auto cursor = Opened();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    cursor->SetToBegin();
    // Any result other than 0 ends the loop, so a read that stops early shows up as missing rows.
    while (cursor->GetNextRecord(record.data()) == 0) {
      std::vector<std::string> row;
      for (std::uint16_t n = 1; n <= cursor->GetFieldCount(); ++n) {
        const TFieldDescriptor field = cursor->GetTableFieldDesc(n);
        std::array<std::uint8_t, kValueBufferSize> value{};
        bool is_null = false;
        cursor->GetField(n, record.data(), is_null, value.data());
        if (is_null) {
          row.emplace_back("-");
        } else if (field.FieldType == kFieldTypeString) {
          row.emplace_back(reinterpret_cast<const char*>(value.data()));
        } else if (field.FieldType == kFieldTypeSmallInt) {
          row.push_back(std::to_string(static_cast<std::int16_t>(GetU16(value.data()))));
        } else {
          // Every type other than string and small integer is read as a 32-bit integer. A float
          // column therefore shows part of its bytes as a number, and tests must not compare it.
          row.push_back(std::to_string(static_cast<std::int32_t>(GetU32(value.data()))));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  // Restructures through a new exclusive cursor; losses are collected when
  // `answer` is given, which then decides (cause, context) -> continue.
  void Restructure(TRestructure r,
                   const std::function<bool(const TLoss&)>& answer = nullptr) {
    // The cursor is exclusive and not yet open, because RestructureTable refuses both a shared and
    // an already open cursor.
    auto cursor = Cursor(true);
    // Progress starts afresh with each call, while losses_ keeps growing until a test clears it.
    progress_.clear();
    cursor->SetRestructureProgressEvent(
        [&](TDataCursor&, std::uint16_t percent) { progress_.push_back(percent); });
    // Installing a handler changes the outcome: without one a loss raises an error, with one the
    // handler decides.
    if (answer) {
      cursor->SetDataLostEvent([&](TDataCursor&, std::uint8_t cause, std::string_view context,
                                   bool& go_on, bool&) {
        // The loss is recorded before the answer is asked for, so it is kept even when the answer
        // is to stop or the handler throws. The context is copied because a string_view does not
        // own its characters.
        losses_.push_back({cause, std::string(context)});
        go_on = answer(losses_.back());
      });
    }
    cursor->RestructureTable(r);
    // The cursor must be closed again whether the work was finished or stopped by the handler. An
    // error raised by RestructureTable skips this check.
    EXPECT_FALSE(cursor->IsOpen());
  }

  // Returns the engine error code that the restructure raises. The definition is taken by value,
  // so a caller can use its own copy again for a second attempt.
  std::uint16_t RestructureCode(TRestructure r,
                                const std::function<bool(const TLoss&)>& answer = nullptr) {
    return RaisedCode([&] { Restructure(std::move(r), answer); });
  }

  // The names in the table's folder and in the private folder.
  std::vector<std::string> Listing() const {
    // Only bare names of regular files are kept, so the private folder itself does not appear. A
    // forgotten backup or temporary file changes the list.
    std::vector<std::string> names;
    for (const std::string& folder : std::vector<std::string>{Folder(), File("private")}) {
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
      }
    }
    // Directory iteration has no fixed order; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  // The table verifies clean: records, indexes and counters agree.
  bool Sound() { return Cursor(true)->RepairTable({.VerifyOnly = true}); }

  TRestructureBytes Bytes(const std::string& file) const {
    // A file that cannot be opened gives an empty vector, so a table file that has disappeared
    // shows up as a difference from its earlier bytes.
    std::ifstream in(File(file), std::ios::binary);
    return TRestructureBytes(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<TRestructureBytes> TableBytes() const {
    // Only the record and index files are compared; a BLOB file would need a check of its own.
    return {Bytes(name_ + ".DAT"), Bytes(name_ + ".IDX")};
  }
  bool Exists(const std::string& extension) const {
    return std::filesystem::exists(File(name_ + extension));
  }

  // All helpers follow this name, so a test can move on to a fresh table by changing it.
  std::string name_ = "acct";
  bool in_memory_ = false;
  std::vector<TLoss> losses_;
  std::vector<std::uint16_t> progress_;
};

// ---------------------------------------------------------------------------
// The checks before anything is touched

TEST_F(RestructureTest, RefusalsComeBeforeAnyFileIsTouched) {
  Make();
  {
    auto cursor = OpenCursor("acct", true);
    // A counter of 50 makes the start value 49 in the last case fall just below it.
    cursor->Table()->DataFile().SetLastRecordID(50);
  }
  // The snapshot is taken after the counter was changed and its cursor was let go, so that change
  // does not count as a difference later.
  const auto before = TableBytes();
  const auto listing = Listing();
  // Lives outside the cases because the cursor that blocks the table must still be open when the
  // restructure inside the action runs.
  std::unique_ptr<TDataCursor> holder;
  struct TCase {
    const char* what;
    std::function<void()> action;
    std::uint16_t code;
  };
  const std::vector<TCase> cases = {
      {"through an open cursor",
       [&] {
         TRestructure r = Same();
         OpenCursor("acct", true)->RestructureTable(r);
       },
       KURA_TABLEOPEN},
      {"through a shared cursor",
       [&] {
         TRestructure r = Same();
         NewCursor("acct", false)->RestructureTable(r);
       },
       KURA_NEEDEXCLACCESS},
      {"through a read-only cursor",
       [&] {
         TRestructure r = Same();
         auto cursor = NewCursor("acct", true);
         cursor->SetReadOnly(true);
         cursor->RestructureTable(r);
       },
       KURA_OSEACCES},
      {"while another cursor holds the table",
       [&] {
         holder = OpenCursor("acct");
         TRestructure r = Same();
         r.Table.Fields[1].Name = "Title";
         NewCursor("acct", true)->RestructureTable(r);
       },
       KURA_OSEACCES},
      {"with a definition that fails its checks",
       [&] {
         TRestructure r = Same();
         r.Table.Fields[1].FieldType = kFieldTypeNone;
         NewCursor("acct", true)->RestructureTable(r);
       },
       KURA_INVALIDFLDTYPE},
      {"with an auto-increment start below -1",
       [&] {
         TRestructure r = Same();
         // A start of -1 is valid and keeps the counter, so -2 is the first value that must be
         // refused.
         r.AutoIncStart = -2;
         NewCursor("acct", true)->RestructureTable(r);
       },
       KURA_FLDLIMIT},
      // Record IDs up to the counter may already be taken.
      {"with an auto-increment start below the table's counter",
       [&] {
         TRestructure r = Same();
         r.AutoIncStart = 49;
         NewCursor("acct", true)->RestructureTable(r);
       },
       KURA_FLDLIMIT},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(RaisedCode(c.action), c.code) << c.what;
    // The blocking cursor goes before the next case, which would otherwise fail because the table
    // is held and not for its own reason.
    holder.reset();
    EXPECT_EQ(TableBytes(), before) << c.what;
    EXPECT_EQ(Listing(), listing) << c.what;
  }
}

// ---------------------------------------------------------------------------
// Header-only changes

TEST_F(RestructureTest, NamesAndTableTextsChangeOnlyTheHeaders) {
  Make();
  const auto listing = Listing();
  const TRestructureBytes index_before = Bytes("acct.IDX");
  TRestructure r = Same();
  // Names, descriptions and user version numbers do not alter how records or keys are stored, so
  // rewriting the headers is enough.
  r.Table.Fields[1].Name = "Title";
  r.Table.Fields[2].Description = "yen";
  r.Table.Description = "Ledger accounts";
  r.Table.UserMajorVersion = 3;
  r.Table.UserMinorVersion = 7;
  Restructure(r);
  // No temporary table and no backups.
  EXPECT_EQ(Listing(), listing);
  // A new cursor is opened so that the values come from the table as stored, not from the cursor
  // that did the work.
  auto cursor = OpenCursor("acct");
  EXPECT_EQ(cursor->GetTableFieldDesc(2).Name, "Title");
  EXPECT_EQ(cursor->GetTableFieldDesc(3).Description, "yen");
  EXPECT_EQ(cursor->GetTableDescription(), "Ledger accounts");
  EXPECT_EQ(cursor->GetUserMajorVersion(), 3);
  EXPECT_EQ(cursor->GetUserMinorVersion(), 7);
}

TEST_F(RestructureTest, TheAutoIncrementStartKeepsOrRaisesTheCounter) {
  Make();
  {
    auto cursor = OpenCursor("acct", true);
    cursor->Table()->DataFile().SetLastRecordID(50);
  }
  // The steps build on each other in one table: -1 keeps 50, a start equal to the counter is
  // accepted, 1000 raises it, and the last -1 shows that the raised value was stored.
  for (const auto& [start, expected] : std::vector<std::pair<std::int32_t, std::uint32_t>>{
           {-1, 50}, {50, 50}, {1000, 1000}, {-1, 1000}}) {
    TRestructure r = Same();
    r.AutoIncStart = start;
    Restructure(r);
    EXPECT_EQ(NewCursor("acct")->GetAutoIncCounter(), expected) << start;
  }
}

// ---------------------------------------------------------------------------
// The three ways and the losses (need record editing)

class RestructureWithRecordsTest : public RestructureTest {
 protected:
  void SetUp() override { Fill(); }
  // Kept apart from SetUp so that a test can change name_ and fill another table with the same
  // records.
  void Fill() {
    Make();
    // Each row serves a purpose: "x7" cannot become a number, records 1 and 4 share the amount 12
    // and so break a unique index, and record 3 has NULL in both text fields.
    Add({{1, "Cash", "12"}, {2, "Bank", "x7"}, {3, std::nullopt, std::nullopt}, {4, "Till", "12"}});
  }
};

TEST_F(RestructureWithRecordsTest, EachChangeTakesItsWayAndKeepsTheRecords) {
  // Only the index file is kept when the indexes were rebuilt in place;
  // all files are when the table was copied.
  struct TCase {
    const char* what;
    std::function<void(TRestructure&)> change;
    bool index_backup;
    bool table_backup;
    std::vector<std::vector<std::string>> rows;
  };
  const std::vector<std::vector<std::string>> same = {
      {"1", "Cash", "12"}, {"2", "Bank", "x7"}, {"3", "-", "-"}, {"4", "Till", "12"}};
  // The definition holds only a pointer to this list, so the list has to outlive the restructures
  // that use it.
  TLanguageStringList stop_words;
  stop_words.Add("cash");
  const std::vector<TCase> cases = {
      {"a field renamed: headers only",
       [](TRestructure& r) { r.Table.Fields[1].Name = "Title"; }, false, false, same},
      {"a secondary index added: built in place",
       [](TRestructure& r) {
         // The count must grow along with the filled slot, since only secondary slots up to the
         // count belong to the definition.
         r.Table.SecondaryIndexCount = 1;
         r.Table.Indexes[1] = Index("ByName", {2});
       },
       true, false, same},
      {"new stop words: the text index built in place",
       [&](TRestructure& r) { r.Table.StopWords = &stop_words; }, true, false, same},
      {"a field made longer: copied",
       [](TRestructure& r) { r.Table.Fields[1].Size = 30; }, true, true, same},
      {"a new field: copied, empty in every record",
       [](TRestructure& r) {
         r.Table.Fields.push_back(Field("Note", kFieldTypeString, 5));
         // No old field has id 9, so the field counts as new and has no old values to take.
         r.Table.Fields.back().FieldNumber = 9;
       },
       true, true,
       {{"1", "Cash", "12", "-"}, {"2", "Bank", "x7", "-"}, {"3", "-", "-", "-"},
        {"4", "Till", "12", "-"}}},
      {"a default given: copied, and a NULL takes it",
       [](TRestructure& r) { r.Table.Fields[1].DefaultValue = "None"; }, true, true,
       {{"1", "Cash", "12"}, {"2", "Bank", "x7"}, {"3", "None", "-"}, {"4", "Till", "12"}}},
      {"fields reordered: copied by id",
       [](TRestructure& r) { std::swap(r.Table.Fields[1], r.Table.Fields[2]); }, true, true,
       {{"1", "12", "Cash"}, {"2", "x7", "Bank"}, {"3", "-", "-"}, {"4", "12", "Till"}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    // Each case gets a table of its own, so a backup left by an earlier case cannot be mistaken
    // for one made by this case.
    name_ = "t" + std::to_string(i);
    Fill();
    TRestructure r = Same();
    c.change(r);
    Restructure(r);
    EXPECT_EQ(Exists(".IBK"), c.index_backup) << c.what;
    EXPECT_EQ(Exists(".DBK"), c.table_backup) << c.what;
    // The copy's temporary files must be gone once the work is done.
    EXPECT_TRUE(std::filesystem::is_empty(File("private"))) << c.what;
    EXPECT_EQ(Rows(), c.rows) << c.what;
    EXPECT_TRUE(Sound()) << c.what;
    // Only the long ways report progress, and they end at 100.
    EXPECT_EQ(progress_.empty(), !c.index_backup) << c.what;
    if (!progress_.empty()) {
      EXPECT_EQ(progress_.back(), 100) << c.what;
    }
  }
}

TEST_F(RestructureWithRecordsTest, IndexesRemovedOrChangedInPlaceKeepTheOthers) {
  TRestructure two = Same();
  two.Table.SecondaryIndexCount = 2;
  two.Table.Indexes[1] = Index("ByName", {2});
  two.Table.Indexes[2] = Index("ByAmount", {3});
  // Leaves two secondary indexes and an .IBK backup, the starting point for the second
  // restructure.
  Restructure(two);
  TRestructure r = Same();
  // Drops ByAmount by lowering the count and leaving its slot unfilled, while ByName stays in slot
  // 1 with its direction turned.
  r.Table.SecondaryIndexCount = 1;
  r.Table.Indexes[1] = Index("ByName", {2});
  r.Table.Indexes[1].Descending = 1;
  r.NoBackup = true;
  Restructure(r);
  // The first restructure made a backup, so this also expects that no older one remains after a
  // run with NoBackup.
  EXPECT_FALSE(Exists(".IBK"));
  auto cursor = Opened();
  EXPECT_EQ(cursor->GetIndexCount(), 1);
  EXPECT_EQ(cursor->GetIndexDesc(1).Descending, 1);
  // The rebuilt index holds every record, in its new order.
  cursor->SetIndexName("ByName");
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  std::vector<std::int32_t> codes;
  cursor->SetToBegin();
  while (cursor->GetNextRecord(record.data()) == 0) {
    // The records were appended in order to a new table, so their record IDs equal their codes 1
    // to 4.
    codes.push_back(static_cast<std::int32_t>(TDataCursor::GetRecordId(record.data())));
  }
  // Descending by name gives Till, Cash, Bank and then the NULL name, which is records 4, 1, 2 and
  // 3.
  EXPECT_EQ(codes, (std::vector<std::int32_t>{4, 1, 2, 3}));
}

TEST_F(RestructureWithRecordsTest, AFailedConversionIsReportedAndStoresZero) {
  TRestructure r = Same();
  AmountAsInteger(r);
  Restructure(r, [](const TLoss&) { return true; });
  // Only record 2 is reported, with cause lcConversion: both "12" values read as numbers, and the
  // NULL stays NULL without a loss.
  EXPECT_EQ(losses_, (std::vector<TLoss>{{4, "Amount"}}));
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                        {"1", "Cash", "12"}, {"2", "Bank", "0"}, {"3", "-", "-"},
                        {"4", "Till", "12"}}));
}

TEST_F(RestructureWithRecordsTest, ADroppedFieldIsReportedOncePerRecord) {
  TRestructure r = Same();
  // Amount moves up to position 2 but still carries id 3, so its values must be found by id.
  r.Table.Fields.erase(r.Table.Fields.begin() + 1);
  Restructure(r, [](const TLoss&) { return true; });
  // Also for the record whose name is NULL.
  EXPECT_EQ(losses_, (std::vector<TLoss>(4, {3, "Name"})));
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                        {"1", "12"}, {"2", "x7"}, {"3", "-"}, {"4", "12"}}));
  // Ids follow the positions again, so a later restructure finds the fields.
  EXPECT_EQ(OpenCursor("acct")->GetTableFieldDesc(2).FieldNumber, 2);
}

TEST_F(RestructureWithRecordsTest, AHandlerThatStopsLeavesTheOldTableByteForByte) {
  struct TCase {
    const char* what;
    std::function<void(TRestructure&)> change;
  };
  const std::vector<TCase> cases = {
      {"a conversion that fails",
       AmountAsInteger},
      {"a dropped field", [](TRestructure& r) { r.Table.Fields.pop_back(); }},
      {"a unique index over equal values, built in place",
       [](TRestructure& r) {
         r.Table.SecondaryIndexCount = 1;
         // Records 1 and 4 both hold "12", so the build meets a key violation and asks the
         // handler.
         r.Table.Indexes[1] = Index("ByAmount", {3}, true);
       }},
  };
  const auto before = TableBytes();
  const auto listing = Listing();
  for (const TCase& c : cases) {
    TRestructure r = Same();
    c.change(r);
    losses_.clear();
    // A stop by the handler is no error: the call returns normally, unlike a loss without any
    // handler.
    Restructure(r, [](const TLoss&) { return false; });
    // The first refusal ends the work, so even the dropped field, which would be reported for all
    // four records, is reported once.
    EXPECT_EQ(losses_.size(), 1u) << c.what;
    EXPECT_EQ(TableBytes(), before) << c.what;
    EXPECT_EQ(Listing(), listing) << c.what;
  }
}

TEST_F(RestructureTest, ACopiedEncryptedTableTakesTheNewPasswordWhichTheSessionDoesNotKeep) {
  // The session needs this password to open the table for adding the record and for the
  // restructure.
  Session().AddPassword("old");
  TDefinition d = Accounts();
  d.Encrypted = true;
  d.Password = "old";
  Make(d);
  Add({{1, "Cash", "12"}});
  TRestructure r = Same(d);
  r.Table.Password = "new";
  // DecideRestructureWay does not compare passwords; the longer field is what forces the full copy
  // here.
  r.Table.Fields[1].Size = 30;
  Restructure(r);
  EXPECT_TRUE(Exists(".DBK"));
  // The table now asks for the new password, and the restructure did not add it to the session, so
  // opening fails until the test does.
  EXPECT_EQ(RaisedCode([&] { Opened(); }), KURA_NOTSUFFTABLERIGHTS);
  Session().AddPassword("new");
  EXPECT_EQ(Opened()->GetTablePassword(), "new");
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"1", "Cash", "12"}}));
}

TEST_F(RestructureTest, BlobsAreCopiedWholeOrReportedWhenTheirFieldIsNoBlobAnyMore) {
  TDefinition d = Accounts();
  d.Fields.push_back(Field("Notes", kFieldTypeBlob, 0, 0, kSubTypeMemo));
  d.Fields.back().FieldNumber = 4;
  Make(d);
  const std::string text(3000, 'm');
  {
    auto cursor = Opened(true);
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    cursor->InitRecord(record.data());
    const std::int32_t code = 1;
    cursor->PutField(1, record.data(), &code);
    std::uint32_t size = 0;
    // The BLOB is opened and written against the record buffer before the record is appended, so
    // that the stored record refers to it.
    ASSERT_EQ(cursor->OpenBlob(4, record.data(), 2, {.TableDescriptors = false}, size), 0);
    ASSERT_EQ(cursor->PutBlob(4, record.data(), 0, text.data(),
                              static_cast<std::uint32_t>(text.size()), false),
              0);
    cursor->AppendRecord(record.data(), false);
  }
  TRestructure longer = Same(d);
  // A longer name forces a full copy, which has to carry the BLOB along although its own field is
  // unchanged.
  longer.Table.Fields[1].Size = 30;
  Restructure(longer);
  EXPECT_TRUE(Sound());
  {
    auto cursor = Opened();
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    cursor->SetToBegin();
    ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
    std::uint32_t size = 0;
    ASSERT_EQ(cursor->OpenBlob(4, record.data(), 1, {.TableDescriptors = false}, size), 0);
    // OpenBlob has set size to the stored length, so a BLOB cut short by the copy would fail the
    // comparison below.
    std::string copied(size, '\0');
    std::uint32_t count = 0;
    ASSERT_EQ(cursor->GetBlob(4, record.data(), 0, copied.data(), size, count, false), 0);
    EXPECT_EQ(copied, text);
    cursor->FreeAllBlobs({.All = true});
  }
  TRestructure text_field = Same(d);
  // The id stays 4, so this is a conversion of Notes and not a dropped field. Name also goes back
  // to 20 characters, which loses nothing because it is NULL.
  text_field.Table.Fields[3] = Field("Notes", kFieldTypeString, 10);
  text_field.Table.Fields[3].FieldNumber = 4;
  Restructure(text_field, [](const TLoss&) { return true; });
  EXPECT_EQ(losses_, (std::vector<TLoss>{{4, "Notes"}}));
  // The BLOB becomes NULL in the text field, whereas a text that fails to become an integer leaves
  // 0.
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"1", "-", "-", "-"}}));
}

TEST_F(RestructureTest, AnInMemoryTableIsCopiedAndReplacedWithoutBackups) {
  // Set before the table is made, because each cursor the helpers create takes the flag from here.
  in_memory_ = true;
  Make();
  Add({{1, "Cash", "12"}, {2, std::nullopt, "x7"}});
  const auto listing = Listing();
  TRestructure r = Same();
  r.Table.Fields[1].Size = 30;
  Restructure(r);
  EXPECT_EQ(Opened()->GetTableFieldDesc(2).Size, 30);
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"1", "Cash", "12"}, {"2", "-", "x7"}}));
  EXPECT_TRUE(Sound());
  // Nothing reached the disk.
  EXPECT_EQ(Listing(), listing);
}

// An error that is no loss (here thrown by the handler itself) passes on,
// and the table is as it was: a half-built index file comes back from its
// backup, an unfinished copy is removed.
TEST_F(RestructureWithRecordsTest, AnErrorMidwayLeavesTheOldTableByteForByte) {
  const auto before = TableBytes();
  const auto listing = Listing();
  // The first round fails while records are being copied, the second while the index file is being
  // rebuilt in place, so both ways of undoing the work are covered.
  for (const bool in_place : {false, true}) {
    TRestructure r = Same();
    if (in_place) {
      r.Table.SecondaryIndexCount = 1;
      r.Table.Indexes[1] = Index("ByAmount", {3}, true);
    } else {
      AmountAsInteger(r);
    }
    // The return type is spelled out because a body that only throws would be deduced as void and
    // would not fit a handler returning bool.
    EXPECT_THROW(Restructure(r, [](const TLoss&) -> bool { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(TableBytes(), before) << in_place;
    EXPECT_EQ(Listing(), listing) << in_place;
  }
}

// Without a handler nobody agreed to lose anything: the call fails and the
// table stays as it was.
TEST_F(RestructureWithRecordsTest, WithoutAHandlerALossFailsAndChangesNothing) {
  // 70000 lies above 32767, the largest small integer, but reads well as an ordinary integer, so
  // it disturbs only the case meant for it.
  Add({{70000, "Far", "5"}});
  struct TCase {
    const char* what;
    std::function<void(TRestructure&)> change;
  };
  const std::vector<TCase> cases = {
      {"a text that is no number",
       AmountAsInteger},
      {"70000 into a small integer",
       [](TRestructure& r) {
         r.Table.Fields[0] = Field("Code", kFieldTypeSmallInt);
         r.Table.Fields[0].FieldNumber = 1;
       }},
      {"a dropped field holding values", [](TRestructure& r) { r.Table.Fields.pop_back(); }},
  };
  const auto before = TableBytes();
  const auto listing = Listing();
  for (const TCase& c : cases) {
    TRestructure r = Same();
    c.change(r);
    // All three kinds of lost value raise the same code; a duplicate key raises KURA_KEYVIOL
    // instead.
    EXPECT_EQ(RestructureCode(r), KURA_INVALIDFLDTYPE) << c.what;
    EXPECT_EQ(TableBytes(), before) << c.what;
    EXPECT_EQ(Listing(), listing) << c.what;
  }
}

TEST_F(RestructureWithRecordsTest, WithoutAHandlerAFieldOfNullsMayBeDropped) {
  TRestructure r = Same();
  r.Table.Fields.push_back(Field("Note", kFieldTypeString, 5));
  r.Table.Fields.back().FieldNumber = 4;
  // Adding a field loses nothing, so this passes without a handler and leaves Note NULL in every
  // record.
  Restructure(r);
  // Same() has no Note, so this restructure drops it. Without a handler only stored values count
  // as a loss, whereas a handler is told of a dropped field even for NULL.
  TRestructure dropped = Same();
  Restructure(dropped);
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                        {"1", "Cash", "12"}, {"2", "Bank", "x7"}, {"3", "-", "-"},
                        {"4", "Till", "12"}}));
}

TEST_F(RestructureWithRecordsTest, WithoutAHandlerADuplicateKeyRestoresTheIndexFile) {
  const auto before = TableBytes();
  const auto listing = Listing();
  TRestructure r = Same();
  r.Table.SecondaryIndexCount = 1;
  r.Table.Indexes[1] = Index("ByAmount", {3}, true);
  EXPECT_EQ(RestructureCode(r), KURA_KEYVIOL);
  EXPECT_EQ(TableBytes(), before);
  // The listing also proves that the index backup was used up and not left behind.
  EXPECT_EQ(Listing(), listing);
}

TEST_F(RestructureWithRecordsTest, AUniqueIndexBuiltInPlaceDropsLaterDuplicates) {
  TRestructure r = Same();
  r.Table.SecondaryIndexCount = 1;
  r.Table.Indexes[1] = Index("ByAmount", {3}, true);
  Restructure(r, [](const TLoss&) { return true; });
  // For a key violation the context is the index name, not a field name. Record 1 enters the index
  // first with "12", so record 4 is the duplicate that goes.
  EXPECT_EQ(losses_, (std::vector<TLoss>{{1, "ByAmount"}}));
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                        {"1", "Cash", "12"}, {"2", "Bank", "x7"}, {"3", "-", "-"}}));
  // The stored count must drop together with the record, or the table would no longer verify.
  EXPECT_EQ(OpenCursor("acct")->GetRecordCount(), 3u);
  EXPECT_TRUE(Sound());
}

TEST_F(RestructureWithRecordsTest, AnIntegerMadeAutoIncrementGivesTheRecordIds) {
  // This is the fifth record appended, so its record ID differs from its code until the
  // restructure takes the ID from the field.
  Add({{40, "Far", "1"}});
  TRestructure r = Same();
  r.Table.Fields[0].SubType = kSubTypeAutoInc;
  Restructure(r);
  auto cursor = Opened();
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  std::vector<std::uint32_t> ids;
  cursor->SetToBegin();
  while (cursor->GetNextRecord(record.data()) == 0) {
    ids.push_back(TDataCursor::GetRecordId(record.data()));
  }
  // The IDs now equal the codes, including the gap between 4 and 40.
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4, 40}));
  // The next value handed out is above every ID the records took.
  EXPECT_GE(cursor->GetAutoIncCounter(), 40u);
}

}  // namespace
}  // namespace kura

namespace kura {
namespace {

// Fault mends: a value that does not come through whole is a loss, and a
// record ID the format cannot hold is never stored.
TEST_F(RestructureWithRecordsTest, AValueCutToFitIsALoss) {
  // The ten-letter name fits 20 characters but not 5, and 3.75 fits a float but not an integer.
  Add({{5, "abcdefghij", "3.75"}});
  // Amount becomes a float first ("x7" is no number and is let go).
  TRestructure as_float = Same();
  as_float.Table.Fields[2] = Field("Amount", kFieldTypeFloat);
  as_float.Table.Fields[2].FieldNumber = 3;
  Restructure(as_float, [](const TLoss&) { return true; });
  ASSERT_EQ(losses_, (std::vector<TLoss>{{4, "Amount"}}));
  struct TCase {
    const char* what;
    std::function<void(TRestructure&)> change;
    std::vector<TLoss> losses;
    std::vector<std::string> fifth;  // record 5 afterwards
  };
  const std::vector<TCase> cases = {
      {"a text shortened from 20 to 5",
       [](TRestructure& r) {
         // Cash, Bank and Till fit into five characters, so only "abcdefghij" fails to come back
         // whole and is reported.
         r.Table.Fields[1] = Field("Name", kFieldTypeString, 5);
         r.Table.Fields[1].FieldNumber = 2;
       },
       {{4, "Name"}},
       {"5", "abcde"}},
      {"a float with a fraction into an integer",
       [](TRestructure& r) {
         // 3.75 becomes 3, which converts back to 3.0 and not to the old value; whole amounts such
         // as 12 pass.
         r.Table.Fields[2] = Field("Amount", kFieldTypeInteger);
         r.Table.Fields[2].FieldNumber = 3;
       },
       {{4, "Amount"}},
       // The name stays cut: the case before lost its end.
       {"5", "abcde", "3"}},
  };
  // The cases run one after another on the same table, so the data that one has cut stays cut for
  // the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TRestructure r = Same();
    // Same() describes Amount as text, so the float is stated again; otherwise the case would
    // convert a second field as well.
    r.Table.Fields[2] = Field("Amount", kFieldTypeFloat);
    r.Table.Fields[2].FieldNumber = 3;
    c.change(r);
    // Without a handler nobody agreed to the cut: nothing changes.
    const auto before = TableBytes();
    EXPECT_EQ(RestructureCode(r), KURA_INVALIDFLDTYPE);
    EXPECT_EQ(TableBytes(), before);
    // Also clears what the earlier float conversion or the way back of the previous case reported.
    losses_.clear();
    Restructure(r, [](const TLoss&) { return true; });
    EXPECT_EQ(losses_, c.losses);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    // Only the listed columns are compared. The first case leaves out Amount, which is still a
    // float that Rows cannot show.
    for (std::size_t i = 0; i < c.fifth.size(); ++i) EXPECT_EQ(rows[4][i], c.fifth[i]) << i;
    // Back to the float for the next case.
    TRestructure back = Same();
    // Widening the field restores its definition but not the letters already cut.
    back.Table.Fields[1] = Field("Name", kFieldTypeString, 20);
    back.Table.Fields[1].FieldNumber = 2;
    back.Table.Fields[2] = Field("Amount", kFieldTypeFloat);
    back.Table.Fields[2].FieldNumber = 3;
    Restructure(back, [](const TLoss&) { return true; });
  }
}

TEST_F(RestructureWithRecordsTest, AnAutoIncrementFieldRefusesValuesNoRecordIdCanBe) {
  {
    // Codes NULL, 0 and -5 beside the 1 to 4 there are.
    auto cursor = Opened(true);
    std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
    // These become three more records that are valid for a plain integer field, but whose codes
    // cannot serve as record IDs.
    for (const std::optional<std::int32_t> code :
         {std::optional<std::int32_t>{}, std::optional<std::int32_t>{0},
          std::optional<std::int32_t>{-5}}) {
      cursor->InitRecord(record.data());
      if (code) cursor->PutField(1, record.data(), &*code);
      cursor->AppendRecord(record.data(), false);
    }
  }
  TRestructure r = Same();
  r.Table.Fields[0].SubType = kSubTypeAutoInc;
  const auto before = TableBytes();
  EXPECT_EQ(RestructureCode(r), KURA_INVALIDFLDTYPE);
  EXPECT_EQ(TableBytes(), before);

  Restructure(r, [](const TLoss&) { return true; });
  // A failed conversion elsewhere stores a zero and keeps the record; here the value would be the
  // record ID, so the whole record is left out, as the IDs below show.
  EXPECT_EQ(losses_, (std::vector<TLoss>(3, {4, "Code"})));
  auto cursor = Opened(true);
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  std::vector<std::uint32_t> ids;
  cursor->SetToBegin();
  while (cursor->GetNextRecord(record.data()) == 0) {
    ids.push_back(TDataCursor::GetRecordId(record.data()));
  }
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_GE(cursor->GetAutoIncCounter(), 4u);

  // Nor may a record be appended or changed with such an ID given.
  cursor->SetSuppressAutoInc(true);
  // 0x80000000 is the first value beyond the positive signed 32-bit range, and 0xFFFFFFFB is the
  // bit pattern of -5, the code refused above.
  for (const std::uint32_t id : {0u, 0x80000000u, 0xFFFFFFFBu}) {
    SCOPED_TRACE(id);
    cursor->InitRecord(record.data());
    TDataCursor::SetRecordId(record.data(), id);
    EXPECT_EQ(RaisedCode([&] { cursor->AppendRecord(record.data(), false); }), KURA_FLDLIMIT);
    // A stored record is read afresh in each round, because the buffer still holds the refused ID
    // from the attempt before.
    cursor->SetToBegin();
    ASSERT_EQ(cursor->GetNextRecord(record.data()), 0);
    TDataCursor::SetRecordId(record.data(), id);
    EXPECT_EQ(RaisedCode([&] { cursor->ModifyRecord(record.data(), {.ReleaseLock = true}); }),
              KURA_FLDLIMIT);
  }
  // None of the refused calls may have added or removed a record.
  EXPECT_EQ(cursor->GetRecordCount(), 4u);
  // Sound opens an exclusive cursor of its own, so this one has to let go of the table first.
  cursor->Close();
  EXPECT_TRUE(Sound());
}

}  // namespace
}  // namespace kura
