/*
 * Makes, replaces, empties, renames, backs up and deletes tables through cursors, and checks both
 * the error codes and the files left in the folder. A test builds a definition, hands it to
 * `Create` or `CreateFrom`, which number the fields and run `CreateTable` on an exclusive cursor,
 * and then reopens the table or looks at the folder itself. Cursors have to be closed or dropped
 * before the next step wherever that step needs the table to itself, so many of them live for one
 * statement or one block. The last test has no files: a scripted server answers the cursor, and
 * the recorded requests are compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/file_handler.h"
#include "engine/foundation/text_index_words.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/table/data_table.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/storage/testing/cursor_table_fixture.h"
#include "engine/storage/testing/data_file_fixture.h"
#include "engine/storage/protocol/remote_request.h"
#include "engine/storage/testing/loopback_server.h"
#include "engine/storage/testing/index_descriptors.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::Field;
using testing::Index;
using TDefinition = TDataCursor::TTableDefinition;

// Field ids are the fields' positions.
void NumberFields(TDefinition& d) {
  // Index descriptors name their key fields by these 1-based numbers, so the numbering has to be
  // done again whenever a field is inserted before others.
  for (std::size_t i = 0; i < d.Fields.size(); ++i) {
    d.Fields[i].FieldNumber = static_cast<std::uint16_t>(i + 1);
  }
}

// The definition with `count` memo fields after its own.
TDefinition WithMemos(TDefinition d, int count) {
  for (int i = 0; i < count; ++i) {
    d.Fields.push_back(Field("M" + std::to_string(i), kFieldTypeBlob, 0, 0, kSubTypeMemo));
  }
  // The memos continue the numbering: after the two fields of `SmallDefinition`, M0 becomes field
  // 3 and M127 field 130.
  NumberFields(d);
  return d;
}

// An integer key "Code" and a 20-character "Name".
TDefinition SmallDefinition() {
  TDefinition d;
  d.Fields = {Field("Code", kFieldTypeInteger), Field("Name", kFieldTypeString, 20)};
  // The 1 is a field number, not a place in the vector, and it means "Code" as long as that field
  // stays first.
  d.Indexes[kPrimaryIndexSlot] = Index("", {1});
  NumberFields(d);
  return d;
}

// The helpers look at the folder through the standard library instead of the engine, so a test
// sees what is really on disk and not what a cursor believes.
class TableCreateTest : public testing::CursorTableTest {
 protected:
  bool Exists(const std::string& file) const { return std::filesystem::exists(File(file)); }

  // The three bytes "old" mark a file the engine did not write; a later size above 3 shows that it
  // was replaced. The stream is a temporary, so the file is closed again before the engine meets
  // it.
  void Touch(const std::string& file) const { std::ofstream(File(file)) << "old"; }

  // Creates through a new exclusive cursor.
  void Create(const std::string& name, TDefinition d) { CreateFrom(name, d); }
  // The same; `d` is left as the create normalised it.
  void CreateFrom(const std::string& name, TDefinition& d) {
    // Tests add fields to an already numbered definition, so the numbers are given here again,
    // just before they are used.
    NumberFields(d);
    auto cursor = NewCursor(name, true);
    // The create normalises the descriptors in place. `Create` passes its own copy and leaves the
    // caller's definition alone, while `CreateFrom` works on the caller's, which can then be
    // compared with what was stored.
    cursor->CreateTable(d);
    // A create leaves its cursor closed, so tests that need the table open it anew and read what
    // reached the files.
    EXPECT_FALSE(cursor->IsOpen());
  }
};

TEST_F(TableCreateTest, CreateMakesTheFilesItNeedsAndDeleteRemovesThem) {
  Create("plain", SmallDefinition());
  EXPECT_TRUE(Exists("plain.DAT"));
  EXPECT_TRUE(Exists("plain.IDX"));
  EXPECT_FALSE(Exists("plain.BLB"));
  TDefinition with_blob = SmallDefinition();
  with_blob.Fields.push_back(Field("Notes", kFieldTypeBlob, 0, 0, kSubTypeMemo));
  Create("notes", with_blob);
  EXPECT_TRUE(Exists("notes.BLB"));
  // 128 is the highest count of BLOB fields that passes; the next test shows 129 refused.
  Create("many", WithMemos(SmallDefinition(), 128));
  EXPECT_EQ(OpenCursor("many")->GetBlobFieldCount(), 128);

  NewCursor("plain")->DeleteTable();
  EXPECT_FALSE(Exists("plain.DAT"));
  EXPECT_FALSE(Exists("plain.IDX"));
  // Backups are not the table's to remove.
  Touch("notes.DBK");
  NewCursor("notes")->DeleteTable();
  EXPECT_FALSE(Exists("notes.BLB"));
  EXPECT_TRUE(Exists("notes.DBK"));
}

// Each case is an action with the code it must raise, and the folder's listing must be the same
// after it. A new case belongs here if it is refused before any file is made, moved or removed.
TEST_F(TableCreateTest, RefusalsCarryTheirCodesAndTouchNoFile) {
  Create("taken", SmallDefinition());
  struct TCase {
    const char* what;
    std::function<void()> action;
    std::uint16_t code;
  };
  // Declared outside the actions because the cursor it holds must stay open while the action runs
  // against the same table. The loop lets it go after each case.
  std::unique_ptr<TDataCursor> holder;
  const std::vector<TCase> cases = {
      {"create through a shared cursor",
       [&] {
         TDefinition d = SmallDefinition();
         NewCursor("fresh", false)->CreateTable(d);
       },
       KURA_NEEDEXCLACCESS},
      {"create through a read-only cursor",
       [&] {
         TDefinition d = SmallDefinition();
         auto cursor = NewCursor("fresh", true);
         // The cursor is exclusive, so the refusal comes from its being read-only and not from the
         // check for exclusive access.
         cursor->SetReadOnly(true);
         cursor->CreateTable(d);
       },
       KURA_OSEACCES},
      {"create with a definition that fails its checks",
       [&] {
         TDefinition d = SmallDefinition();
         d.Fields[1].FieldType = 0;
         NewCursor("fresh", true)->CreateTable(d);
       },
       KURA_INVALIDFLDTYPE},
      {"create with 129 BLOB fields",
       [&] {
         TDefinition d = WithMemos(SmallDefinition(), 129);
         NewCursor("fresh", true)->CreateTable(d);
       },
       KURA_BLOBLIMIT},
      {"create over an existing table",
       [&] {
         TDefinition d = SmallDefinition();
         NewCursor("taken", true)->CreateTable(d);
       },
       KURA_TABLEEXISTS},
      {"create over a table another cursor has open",
       [&] {
         holder = OpenCursor("taken");
         TDefinition d = SmallDefinition();
         // With `Overwrite` set, the table's existence is no longer the reason to refuse, which
         // leaves the other cursor's open as the one being tested.
         d.Overwrite = true;
         NewCursor("taken", true)->CreateTable(d);
       },
       KURA_OSEACCES},
      {"delete a table another cursor has open",
       [&] {
         holder = OpenCursor("taken");
         NewCursor("taken")->DeleteTable();
       },
       KURA_OSEACCES},
      {"rename a table another cursor has open",
       [&] {
         holder = OpenCursor("taken");
         NewCursor("taken")->RenameTable("moved");
       },
       KURA_OSEACCES},
      {"delete through an open cursor", [&] { OpenCursor("taken")->DeleteTable(); },
       KURA_TABLEOPEN},
      {"rename through an open cursor", [&] { OpenCursor("taken")->RenameTable("moved"); },
       KURA_TABLEOPEN},
      {"back up through an open cursor", [&] { OpenCursor("taken")->BackupTableFiles(); },
       KURA_TABLEOPEN},
      {"delete a table that is not there", [&] { NewCursor("absent")->DeleteTable(); },
       KURA_OSENOENT},
      {"rename a table that is not there", [&] { NewCursor("absent")->RenameTable("moved"); },
       KURA_OSENOENT},
      {"empty through a shared cursor", [&] { OpenCursor("taken")->EmptyTable(); },
       KURA_NEEDEXCLACCESS},
      {"empty through a read-only cursor",
       [&] {
         // Exclusive again, so that the emptying gets past the refusal of the case before and
         // meets the read-only one.
         auto cursor = NewCursor("taken", true);
         cursor->SetReadOnly(true);
         cursor->Open();
         cursor->EmptyTable();
       },
       KURA_OSEACCES},
      // Names no file can carry are refused before the file system sees them.
      {"create a table whose name holds a NUL",
       [&] {
         TDefinition d = SmallDefinition();
         // The length 7 keeps the NUL and the "x" in the string. Without it the name would end at
         // the NUL and be plain "fresh", which is a good name.
         NewCursor(std::string("fresh\0x", 7), true)->CreateTable(d);
       },
       KURA_OSENOENT},
      {"create a table whose name is too long",
       [&] {
         TDefinition d = SmallDefinition();
         NewCursor(std::string(250, 'n'), true)->CreateTable(d);
       },
       KURA_OSENOENT},
      // A name of blanks trims to nothing: its files would land beside the
      // database folder, or in the program's current folder.
      {"create a table whose name is blanks",
       [&] {
         TDefinition d = SmallDefinition();
         NewCursor("  ", true)->CreateTable(d);
       },
       KURA_OSENOENT},
      {"create a table whose name is a folder with blanks after it",
       [&] {
         TDefinition d = SmallDefinition();
         // `Folder()` ends in a separator, so once the blank is trimmed there is a folder left and
         // no file name.
         NewCursor(Folder() + " ", true)->CreateTable(d);
       },
       KURA_OSENOENT},
      {"rename to a name of blanks", [&] { NewCursor("taken")->RenameTable("  "); },
       KURA_OSENOENT},
      {"rename to a name holding a NUL",
       [&] { NewCursor("taken")->RenameTable(std::string("moved\0.DAT", 10)); }, KURA_OSENOENT},
      {"rename to a name that is too long",
       [&] { NewCursor("taken")->RenameTable(std::string(300, 'm')); }, KURA_OSENOENT},
  };
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no set order, so two listings can be compared only
    // when sorted.
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken after "taken" was created, so its files belong to the expected listing and a case that
  // removed or renamed one of them would show.
  const std::vector<std::string> before = listing();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RaisedCode(c.action), c.code);
    // Closes the cursor a case may have opened; left open, it would make the following cases fail
    // with its sharing error instead of their own.
    holder.reset();
    EXPECT_EQ(listing(), before);
  }
  // The refused overwrite left the table as it was.
  EXPECT_EQ(OpenCursor("taken")->GetFieldCount(), 2);
}

TEST_F(TableCreateTest, AMissingFileIsNamedWithThePlatformsSeparator) {
  // The message shows the path a user can look for: on Linux no "\" may
  // join the database folder and the file name.
  // The folder as a user names it, without a separator at its end.
  const std::string folder = Folder().substr(0, Folder().size() - 1);
  // A second directory on the fixture's folder, opened without the closing separator, so that the
  // engine has to add one itself when it builds the path.
  TDataDirectory* directory = Session().OpenDataDirectory("bare", folder);
  std::string message;
  try {
    // The cursor lives inside the try block, so it is gone, on the error path too, before its
    // directory is closed below.
    TDataCursor cursor(directory);
    cursor.SetTableName("absent");
    cursor.DeleteTable();
  } catch (const EKuraEngineError& e) {
    // Kept for the checks after the directory is closed. If nothing were raised the message would
    // stay empty and the search for the path would fail, so a missing error does not pass
    // unnoticed.
    message = e.what();
    EXPECT_EQ(e.Table, Folder() + "absent.DAT");
  }
  Session().CloseDataDirectory(directory);
  EXPECT_NE(message.find(Folder() + "absent.DAT"), std::string::npos) << message;
  EXPECT_EQ(message.find('\\'), std::string::npos) << message;
}

TEST_F(TableCreateTest, OverwriteReplacesTheFilesOfAnIdleTable) {
  TDefinition d = SmallDefinition();
  d.Fields.push_back(Field("Notes", kFieldTypeBlob, 0, 0, kSubTypeMemo));
  Create("books", d);
  AppendRecords("books", {1, 2, 3});
  TDefinition replacement = SmallDefinition();
  // Old and new table both have three fields, so the field count alone would not tell them apart;
  // the empty record count and the missing BLOB file do.
  replacement.Fields.push_back(Field("Extra", kFieldTypeSmallInt));
  replacement.Overwrite = true;
  Create("books", replacement);
  auto cursor = OpenCursor("books");
  EXPECT_EQ(cursor->GetFieldCount(), 3);
  EXPECT_EQ(cursor->Table()->GetPhysicalRecordCount(), 0u);
  // Nothing of the old BLOB file stays beside a table without BLOB fields.
  EXPECT_FALSE(Exists("books.BLB"));
}

TEST_F(TableCreateTest, RenameMovesTheFilesThereAreAndBackupsReplaceOldOnes) {
  Create("old", SmallDefinition());
  NewCursor("old")->RenameTable("new");
  EXPECT_FALSE(Exists("old.DAT"));
  EXPECT_TRUE(Exists("new.DAT"));
  EXPECT_TRUE(Exists("new.IDX"));
  // A table without BLOB fields has no such file, and the rename must neither fail over it nor
  // make one.
  EXPECT_FALSE(Exists("new.BLB"));
  EXPECT_EQ(OpenCursor("new")->GetFieldCount(), 2);

  // An old BLOB backup goes although the table has no BLOB file.
  Touch("new.BBK");
  Touch("new.DBK");
  // This backup moves the files: afterwards the table itself is gone from the folder.
  // `BackupIndexFile`, tested further down, copies and leaves the table in use.
  NewCursor("new")->BackupTableFiles();
  EXPECT_FALSE(Exists("new.DAT"));
  EXPECT_FALSE(Exists("new.BBK"));
  EXPECT_TRUE(Exists("new.IBK"));
  // More than the three bytes `Touch` wrote, so the stale backup was replaced by the table's data
  // file.
  EXPECT_GT(std::filesystem::file_size(File("new.DBK")), 3u);
}

// A table is several files, and a step can fail after others have succeeded. Each case puts an
// obstacle in the way of one file and expects the complete set under the old name, with the
// records still readable.
TEST_F(TableCreateTest, ARenameOrDeleteThatFailsLeavesTheWholeTable) {
  TDefinition d = SmallDefinition();
  d.Fields.push_back(Field("Notes", kFieldTypeBlob, 0, 0, kSubTypeMemo));
  // Holds one of the table's files open, as another program would, so that
  // moving or deleting it fails.
  std::unique_ptr<TFileHandler> holder;
  // Opens the file through a handler of its own, apart from the cursors; the file stays held until
  // `holder` is reset or given another handler.
  const auto hold = [&](const std::string& file) {
    holder = std::make_unique<TFileHandler>();
    holder->FileName = File(file);
    holder->OpenFile();
  };
  struct TCase {
    const char* what;
    // Runs once the table is made and filled, so the obstacle hinders the rename or delete and not
    // the preparation.
    std::function<void()> before;
    std::function<void()> action;
    std::uint16_t code;
    std::vector<std::string> files;  // the folder afterwards
  };
  const std::vector<TCase> cases = {
      {"a rename onto a stray BLOB file of the new name", [&] { Touch("b.BLB"); },
       [&] { NewCursor("a")->RenameTable("b"); }, KURA_OSUNKNOWN,
       {"a.BLB", "a.DAT", "a.IDX", "b.BLB"}},
      {"a rename onto a stray index file of the new name", [&] { Touch("b.IDX"); },
       [&] { NewCursor("a")->RenameTable("b"); }, KURA_OSUNKNOWN,
       {"a.BLB", "a.DAT", "a.IDX", "b.IDX"}},
      {"a rename whose BLOB file is held open", [&] { hold("a.BLB"); },
       [&] { NewCursor("a")->RenameTable("b"); }, KURA_OSEACCES,
       {"a.BLB", "a.DAT", "a.IDX"}},
      {"a delete whose index file is held open", [&] { hold("a.IDX"); },
       [&] { NewCursor("a")->DeleteTable(); }, KURA_OSEACCES, {"a.BLB", "a.DAT", "a.IDX"}},
      {"a delete whose BLOB file is held open", [&] { hold("a.BLB"); },
       [&] { NewCursor("a")->DeleteTable(); }, KURA_OSEACCES, {"a.BLB", "a.DAT", "a.IDX"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from an empty folder, because a stray "b" file from an earlier case would block the
    // next rename and spoil the expected listing.
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      std::filesystem::remove(entry.path());
    }
    Create("a", d);
    AppendRecords("a", {1, 2, 3});
    c.before();
    EXPECT_EQ(RaisedCode(c.action), c.code);
    // Releases the held file before the table is opened below; the open is meant to judge the
    // files, not to meet the holder.
    holder.reset();
    EXPECT_EQ(FolderFiles(), c.files);
    // The table is whole: it opens with its records.
    std::unique_ptr<TDataCursor> cursor;
    // A code of 0 stands for an action that raised nothing. The assertion ends the test otherwise,
    // since `cursor` would still be null in the next line.
    ASSERT_EQ(RaisedCode([&] { cursor = OpenCursor("a"); }), 0);
    EXPECT_EQ(cursor->GetRecordCount(), 3u);
  }
  // Without the obstacle both go through.
  std::filesystem::remove(File("b.BLB"));
  // Uses the table the last case left whole, which shows that a failed delete does not hinder
  // later work on it.
  NewCursor("a")->RenameTable("b");
  EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"b.BLB", "b.DAT", "b.IDX"}));
  NewCursor("b")->DeleteTable();
  EXPECT_TRUE(FolderFiles().empty());
}

TEST_F(TableCreateTest, TheIndexFileIsCopiedToItsBackupAndBack) {
  Create("books", SmallDefinition());
  AppendRecords("books", {1, 2});
  auto cursor = OpenCursor("books", true);
  cursor->BackupIndexFile();
  ASSERT_TRUE(Exists("books.IBK"));
  EXPECT_EQ(std::filesystem::file_size(File("books.IBK")),
            std::filesystem::file_size(File("books.IDX")));
  // `SkipCopy` leaves the index file as it is, so this call is about `DeleteBackup`: the backup
  // must be gone afterwards.
  cursor->RestoreIndexFile({.SkipCopy = true, .DeleteBackup = true});
  EXPECT_FALSE(Exists("books.IBK"));
  // The exclusive cursor has to close first, or the shared open in the next line would be refused.
  cursor->Close();
  auto shared = OpenCursor("books");
  EXPECT_EQ(RaisedCode([&] { shared->BackupIndexFile(); }), KURA_NEEDEXCLACCESS);
}

TEST_F(TableCreateTest, TextIndexParametersStartFromTheDefaultsAndReplaceThem) {
  TLanguageStringList words;
  words.Add("kyou");
  words.Add("ashita");
  TCharSet include;
  include.Include('x');
  TDefinition d = SmallDefinition();
  // The definition holds a pointer to the list, not a copy, so `words` must live until the create
  // has read it.
  d.StopWords = &words;
  d.IncludeChars = include;
  Create("books", d);
  auto cursor = OpenCursor("books");
  const TTextIndexParams& params = cursor->GetTextIndexParams();
  // Exactly two: the given words take the place of the language's defaults and are not added to
  // them.
  ASSERT_EQ(params.StopWords.Count(), 2);
  // The definition gave no space characters, and an empty set counts as "not given", so the
  // defaults stay while the include characters are replaced.
  EXPECT_TRUE(params.SpaceChars == DefaultSpaceChars());
  EXPECT_TRUE(params.IncludeChars == include);

  Create("plain", SmallDefinition());
  auto plain = OpenCursor("plain");
  TLanguageStringList defaults;
  TCharSet space;
  TCharSet include_defaults;
  GetDefaultTextIndexParams(defaults, space, include_defaults);
  EXPECT_EQ(plain->GetStopWords().Count(), defaults.Count());
  EXPECT_TRUE(plain->GetIncludeChars() == include_defaults);
}

TEST_F(TableCreateTest, EmptyingResetsTheAutoIncrementAndKeepsTheTextIndexParameters) {
  TDefinition d = SmallDefinition();
  // Put in front, "Id" becomes field 1 once `Create` renumbers, and Code, Name and Notes follow as
  // 2, 3 and 4. The primary index on field 1 is therefore on "Id" here.
  d.Fields.insert(d.Fields.begin(), Field("Id", kFieldTypeInteger, 0, 0, kSubTypeAutoInc));
  d.Fields.push_back(Field("Notes", kFieldTypeBlob, 0, 0, kSubTypeMemo));
  d.Indexes[kPrimaryIndexSlot] = Index("", {1});
  TLanguageStringList words;
  words.Add("only");
  d.StopWords = &words;
  Create("books", d);
  AppendRecords("books", {5, 6, 7});
  {
    auto cursor = OpenCursor("books", true);
    // Moves the last record ID up to 3, so that the next ID of 1 found after reopening proves a
    // reset.
    cursor->Table()->DataFile().SetLastRecordID(3);
    cursor->EmptyTable();
    EXPECT_TRUE(cursor->Position().AtBeginning);
    EXPECT_EQ(cursor->GetAutoIncCounter(), 0u);
    EXPECT_EQ(cursor->Table()->GetActiveRecordCount(), 0u);
  }
  // The first cursor closed at the end of its block, so these values come from the files and not
  // from its memory. The stop words must survive although records and counters are gone.
  auto cursor = OpenCursor("books", true);
  EXPECT_EQ(cursor->Table()->GetPhysicalRecordCount(), 0u);
  EXPECT_EQ(cursor->GetAutoIncCounter(), 0u);
  EXPECT_EQ(cursor->Table()->GetNextRecordID(), 1u);
  ASSERT_EQ(cursor->GetStopWords().Count(), 1);
  EXPECT_EQ(cursor->GetStopWords().Strings(0), "only");
}

TEST_F(TableCreateTest, ATemporaryResultTableIsRefilledOverTheSpaceItHad) {
  Create("result", SmallDefinition());
  auto cursor = NewCursor("result", true);
  // Both marks are set before the open. They make `EmptyTable` keep the files' length; the
  // "lasting" table at the end, opened without them, is cut.
  cursor->SetResultTable(true);
  cursor->SetTemporary(true);
  cursor->Open();
  std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
  const auto fill = [&](std::int32_t from, std::int32_t count) {
    for (std::int32_t code = from; code < from + count; ++code) {
      cursor->InitRecord(record.data());
      cursor->PutField(1, record.data(), &code);
      cursor->AppendRecord(record.data(), false);
    }
    // The sizes are read from the file system, so what the cursor still holds must be written out
    // first.
    cursor->Table()->Flush();
  };
  // The codes in key order, and in record order through the same cursor.
  const auto codes = [&](std::uint8_t index) {
    cursor->SwitchToIndex(index);
    std::vector<std::int32_t> read;
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0) {
      std::int32_t code = 0;
      bool is_null = false;
      cursor->GetField(1, record.data(), is_null, &code);
      read.push_back(code);
    }
    return read;
  };
  // Codes 100 to 499 fill far more space than the later rounds need, so old records and keys
  // remain behind the new ones, where a wrong end would bring them to light.
  fill(100, 400);
  const auto data_size = std::filesystem::file_size(File("result.DAT"));
  const auto index_size = std::filesystem::file_size(File("result.IDX"));
  const std::vector<std::int32_t> three = {7, 8, 9};
  cursor->EmptyTable();
  EXPECT_TRUE(codes(kPrimaryIndexSlot).empty());
  // Writes 7, 8 and 9. An old key such as 100 would sort after them, and an old record would lie
  // behind the third, so either reading would return more than three codes.
  fill(7, 3);
  EXPECT_EQ(codes(kPrimaryIndexSlot), three);
  EXPECT_EQ(codes(kRecordOrderIndex), three);
  EXPECT_EQ(cursor->GetRecordCount(), 3u);
  cursor->EmptyTable();
  EXPECT_TRUE(codes(kRecordOrderIndex).empty());
  fill(1, 1);
  EXPECT_EQ(codes(kPrimaryIndexSlot), std::vector<std::int32_t>({1}));
  // The files kept their length: nothing was cut.
  EXPECT_EQ(std::filesystem::file_size(File("result.DAT")), data_size);
  EXPECT_EQ(std::filesystem::file_size(File("result.IDX")), index_size);
  // A table that is no temporary result is cut back.
  Create("lasting", SmallDefinition());
  AppendRecords("lasting", {1, 2, 3, 4, 5, 6, 7, 8});
  const auto lasting_size = std::filesystem::file_size(File("lasting.DAT"));
  // The cursor is a temporary and closes at the end of the statement, before the size is taken.
  OpenCursor("lasting", true)->EmptyTable();
  EXPECT_LT(std::filesystem::file_size(File("lasting.DAT")), lasting_size);
}

TEST_F(TableCreateTest, ATableOfEveryFieldTypeKeepsTheDescriptorsItWasGiven) {
  TDefinition d;
  d.LanguageId = 0;
  d.UserMajorVersion = 1;
  d.Description = "every type";
  d.Fields = {Field("Id", kFieldTypeInteger, 0, 0, kSubTypeAutoInc),
              Field("Text", kFieldTypeString, 40),
              Field("Day", kFieldTypeDate),
              Field("Memo", kFieldTypeBlob, 0, 0, kSubTypeMemo),
              Field("Done", kFieldTypeBoolean),
              Field("Small", kFieldTypeSmallInt),
              Field("Whole", kFieldTypeInteger),
              Field("Ratio", kFieldTypeFloat),
              Field("Amount", kFieldTypeBCD, 0, 2),
              Field("Raw", kFieldTypeBytes, 8),
              Field("At", kFieldTypeTime),
              Field("Stamp", kFieldTypeTimestamp),
              Field("Count", kFieldTypeWord),
              Field("Var", kFieldTypeVarBytes, 16),
              Field("Big", kFieldTypeLargeInt)};
  // The vector counts from 0 and the field numbers from 1: `Fields[1]` is field 2, "Text", and
  // `Fields[6]` is field 7, "Whole".
  d.Fields[1].CharCase = kCharCaseUpper;
  d.Fields[1].Required = 1;
  d.Fields[6].MinValue = "0";
  d.Fields[6].DefaultValue = "7";
  d.Indexes[kPrimaryIndexSlot] = Index("", {1});
  // Fields 2 and 3 are "Text" and "Day"; the index below on field 9 is on "Amount", and the text
  // index takes "Text" and "Memo".
  d.Indexes[1] = Index("ByText", {2, 3});
  d.Indexes[1].CaseInsensitive = 1;
  d.Indexes[2] = Index("ByAmount", {9});
  d.Indexes[2].Descending = 1;
  d.SecondaryIndexCount = 2;
  d.Indexes[kTextIndexSlot] = Index("", {2, 4});
  // `CreateFrom`, not `Create`: offsets and physical sizes are worked out during the create, and
  // the comparisons below need them in `d`.
  CreateFrom("all", d);

  auto cursor = OpenCursor("all");
  ASSERT_EQ(cursor->GetFieldCount(), d.Fields.size());
  for (std::uint16_t n = 1; n <= d.Fields.size(); ++n) {
    SCOPED_TRACE(n);
    const TFieldDescriptor given = d.Fields[n - 1];  // normalised by the create
    const TFieldDescriptor stored = cursor->GetTableFieldDescByNumber(n);
    EXPECT_EQ(stored.Name, given.Name);
    EXPECT_EQ(stored.FieldType, given.FieldType);
    EXPECT_EQ(stored.SubType, given.SubType);
    EXPECT_EQ(stored.Size, given.Size);
    EXPECT_EQ(stored.Decimals, given.Decimals);
    EXPECT_EQ(stored.PhysicalSize, given.PhysicalSize);
    EXPECT_EQ(stored.Offset, given.Offset);
    EXPECT_EQ(stored.CharCase, given.CharCase);
    EXPECT_EQ(stored.Required, given.Required);
    EXPECT_EQ(stored.MinValue, given.MinValue);
    EXPECT_EQ(stored.DefaultValue, given.DefaultValue);
  }
  // Fixed numbers beside the comparisons: if the create changed a value in `d` and stored the same
  // wrong value, the loop above would still agree.
  EXPECT_EQ(cursor->GetTableFieldDescByNumber(2).Size, 40);
  EXPECT_EQ(cursor->GetTableFieldDescByNumber(1).Offset, 5);
  EXPECT_EQ(cursor->GetBlobFieldCount(), 1);
  // Counts the two secondary indexes; the primary and the text index have slots of their own and
  // are not included.
  EXPECT_EQ(cursor->Table()->GetIndexCount(), 2);
  const TIndexDescriptor by_text = cursor->GetIndexDesc(1);
  EXPECT_EQ(by_text.Name, d.Indexes[1].Name);
  EXPECT_EQ(by_text.KeyFieldCount, 2);
  EXPECT_EQ(by_text.CaseInsensitive, 1);
  EXPECT_EQ(by_text.KeySize, d.Indexes[1].KeySize);
  const TIndexDescriptor by_amount = cursor->GetIndexDesc(2);
  EXPECT_EQ(by_amount.Descending, 1);
  EXPECT_EQ(by_amount.FieldNumbers[0], 9);
  // Of the text index's descriptor the create takes over the field numbers and their count and
  // sets the rest itself, so the count is what can be compared with the definition.
  EXPECT_EQ(cursor->GetIndexDesc(kTextIndexSlot).KeyFieldCount, 2);
  EXPECT_EQ(cursor->GetUserMajorVersion(), 1);
  EXPECT_EQ(cursor->GetTableDescription(), "every type");
}

TEST_F(TableCreateTest, AnEncryptedTableIsDeletedOnlyWithItsPassword) {
  TDefinition d = SmallDefinition();
  d.Encrypted = true;
  d.Password = "secret";
  Session().AddPassword("secret");
  Create("locked", d);
  Create("other", d);
  // Takes the password back out of the session, so the cursors below have to ask for it.
  Session().RemovePassword("secret");

  auto cursor = NewCursor("locked");
  int asked = 0;
  // Returning false declines. The engine must then give up after one question, with the files
  // untouched.
  cursor->SetPasswordEvent([&](TDataCursor&) {
    ++asked;
    return false;
  });
  EXPECT_EQ(RaisedCode([&] { cursor->DeleteTable(); }), KURA_NOTSUFFTABLERIGHTS);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Exists("locked.DAT"));

  // Now the handler supplies the password and returns true, and the same cursor that was refused
  // before can do its work.
  cursor->SetPasswordEvent([&](TDataCursor&) {
    Session().AddPassword("secret");
    return true;
  });
  cursor->RenameTable("opened");
  EXPECT_TRUE(Exists("opened.DAT"));

  TDataHeaderImage header{};
  // The password is in the session by now, so the check passes without a handler and fills
  // `header` from the file.
  NewCursor("other")->CheckTablePassword(header);
  EXPECT_EQ(header[8], 5);
  EXPECT_EQ(header[86], 1);

  // The properties of a closed table ask the same way.
  Session().RemovePassword("secret");
  auto reader = NewCursor("other");
  asked = 0;
  reader->SetPasswordEvent([&](TDataCursor&) {
    ++asked;
    Session().AddPassword("secret");
    return true;
  });
  EXPECT_TRUE(reader->GetTableEncrypted());
  EXPECT_EQ(asked, 1);
}

}  // namespace
}  // namespace kura

namespace kura {
namespace {

TEST(RemoteTableCreateTest, CreateDeleteAndRenameAreTheServersRequests) {
  using testing::TBytes;
  using testing::Text;
  using testing::U32;
  using testing::U8;
  // The data header the server sends: zeros but for the version byte, which is enough for the
  // delete and the rename to go ahead.
  TBytes header(kDataHeaderSize, 0);
  header[8] = kDataFileVersion;
  // The replies are scripted in the order the requests must come. A request added, dropped or
  // moved in the client has to be changed here too, and in the frame positions below.
  testing::TLoopbackServer server({[&](testing::TServerPeer& peer) {
    peer.AcceptConnect(77, 33000);
    peer.Receive();  // open directory
    peer.Reply(0, {U32(42)});
    peer.Receive();  // create cursor
    // The handle 9 given here must come back as the first parameter of the cursor's requests.
    peer.Reply(0, {U32(9)});
    // Delete and rename each read the data header before their own request, so a pass serves two
    // requests and the loop four.
    for (int i = 0; i < 2; ++i) {
      peer.Receive();  // data header
      peer.Reply(0, {header});
      peer.Receive();  // delete, rename
      peer.Reply(0);
    }
    peer.Receive();  // table exists
    // Answers that no such table exists, which lets a create without `Overwrite` go on.
    peer.Reply(0, {U8(0)});
    peer.Receive();  // create
    peer.Reply(0);
    peer.Receive();  // close cursor
    peer.Reply(0);
    peer.Receive();  // free cursor
    peer.Reply(0);
    peer.Receive();  // close directory
    peer.Reply(0);
    peer.WaitForClose();
  }});
  TDataSession session(false);
  testing::UseLoopbackServer(session, server);
  session.Connect();
  TDataDirectory* dir = session.OpenDataDirectory("Books", "");
  {
    // The block ends the cursor before the directory is closed, which gives the script's order:
    // close cursor, free cursor, close directory.
    TDataCursor cursor(dir);
    cursor.SetTableName("Ledger");
    cursor.DeleteTable();
    cursor.RenameTable("Journal");
    // A create needs an exclusive cursor, on a remote table as on a local one.
    cursor.SetExclusive(true);
    TDefinition d = SmallDefinition();
    cursor.CreateTable(d);
    EXPECT_FALSE(cursor.IsOpen());
  }
  session.CloseDataDirectory(dir);
  session.Disconnect();
  // Waits until the script has run to its end, so the failures and frames read below are complete.
  server.Join();
  for (const std::string& failure : server.Failures()) ADD_FAILURE() << "server: " << failure;

  const auto frames = server.Frames(0);
  // The connect is frame 0, followed by open directory and create cursor. The two header and
  // action pairs are 3 to 6, the existence question is 7, the create 8, and three closing requests
  // end at 11.
  ASSERT_EQ(frames.size(), 12u);
  const std::vector<std::pair<std::uint16_t, std::vector<TBytes>>> expected = {
      {REQUEST_GETDATAHEADER, {U32(9), Text("Ledger"), U8(0)}},
      {REQUEST_DELETETABLE, {U32(9), Text("Ledger"), U8(0)}},
      {REQUEST_GETDATAHEADER, {U32(9), Text("Ledger"), U8(0)}},
      {REQUEST_RENAMETABLE, {U32(9), Text("Ledger"), U8(0), Text("Journal")}},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(frames[i + 3].Header.Code, expected[i].first) << i;
    EXPECT_EQ(frames[i + 3].Params, expected[i].second) << i;
  }
  const testing::TReceivedFrame& create = frames[8];
  EXPECT_EQ(create.Header.Code, REQUEST_CREATETABLE);
  // Handle, name, in-memory and temporary flags, four u16 values, the
  // encrypted flag, password, description, block size, field count, two
  // fields, the index count, the primary index, the text index, the text
  // parameters (stop-word count, two sets), then the two flags.
  ASSERT_EQ(create.Params.size(), 23u);
  EXPECT_EQ(create.Params[1], Text("Ledger"));
  EXPECT_EQ(create.Params[12], testing::U16(2));
  EXPECT_EQ(create.Params[13].size(), kFieldDescriptorSize);
  EXPECT_EQ(create.Params[15], U8(0));
  // No secondary index is sent as a count of 0, yet the primary and the text index descriptors
  // follow in any case.
  EXPECT_EQ(create.Params[16].size(), kIndexDescriptorSize);
  EXPECT_EQ(create.Params[17].size(), kIndexDescriptorSize);
  EXPECT_EQ(create.Params[21], U8(1));
  EXPECT_EQ(create.Params[22], U8(0));
}

}  // namespace
}  // namespace kura
