/*
 * Checks the data module against real tables in temporary folders: the scratch queries, the limit
 * on departments, the folder each table reaches, the lasting date formats and the forced disk
 * writes. The first three tests build a TDM directly, point it at the folders and create just the
 * tables they need by SQL. The last takes its module from a TBookProgram, because it needs journal
 * tables in both the data and the work folder.
 */
#include "app/program/data_module.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/testing/book_program.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/date_time_field.h"
#include "platform/data/field.h"
#include "platform/os/disk_sync.h"
#include "platform/os/silent_abort.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

using platform::Cp932String;

class DataModuleTest : public platform::testing::TempFolderTest {
 protected:
  DataModuleTest() {
    // The parent comes first in the list because create_directory makes one level only.
    for (const char* folder : {"program", "program/WKData", "program/2026"})
      std::filesystem::create_directory(File(folder));
  }
  // The derived destructor runs before that of TempFolderTest, so the engine's sessions end before
  // the base class is torn down.
  ~DataModuleTest() override { kura::FinalizeSessions(); }
};

Cp932String DataModuleText(const char* utf8) { return Cp932String::FromUtf8(utf8); }

TEST_F(DataModuleTest, ScriptsAndParameterisedQueriesRunThroughTheScratchQueries) {
  auto dm = std::make_unique<TDM>(File("program"));
  dm->SetDataDirectories(File("program/2026"), File("program/WKData"));

  // A creation script with its rows, on the data folder.
  dm->AQuery->SetSQL(DataModuleText(
      "CREATE TABLE BUMON (code INTEGER, name VARCHAR(40), F1 INTEGER);\r\n"
      "INSERT INTO BUMON VALUES (:code0, :name0, 1);\r\n"
      "INSERT INTO BUMON VALUES (:code1, :name1, 0)").bytes());
  const struct {
    int code;
    const char* name;
  } departments[] = {{0, "法人全体"}, {1, "本部"}};
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    // The names are put together from the index, so i = 1 fills :code1 and :name1. All four
    // parameters are bound before the script runs, as it is executed once as a whole.
    dm->AQuery->ParamByName("code" + n).SetAsInteger(departments[i].code);
    dm->AQuery->ParamByName("name" + n).SetAsString(DataModuleText(departments[i].name));
  }
  dm->AQuery->ExecSQL();
  // The count adds up over the script: one row from each INSERT makes 2, where the last statement
  // alone would give 1.
  EXPECT_EQ(dm->AQuery->RowsAffected(), 2u);
  EXPECT_TRUE(std::filesystem::exists(File("program/2026/BUMON.DAT")));

  // A parameterised change and a parameterised read on the other queries;
  // the quote in the value stays a value.
  dm->AQuery1->SetSQL(DataModuleText("UPDATE BUMON SET name = :name WHERE code = :code").bytes());
  dm->AQuery1->ParamByName("name").SetAsString(DataModuleText("本部'事務局"));
  dm->AQuery1->ParamByName("code").SetAsInteger(1);
  dm->AQuery1->ExecSQL();
  EXPECT_EQ(dm->AQuery1->RowsAffected(), 1u);

  // Each row passes by a different parameter: department 0 has F1 = 1 and matches :kind,
  // department 1 has F1 = 0 but its code is above 0. A parameter bound wrongly would lose a row or
  // its order in the list below.
  dm->AQuery2->SetSQL("SELECT code, name FROM BUMON WHERE F1 = :kind OR code > :above");
  dm->AQuery2->ParamByName("kind").SetAsInteger(1);
  dm->AQuery2->ParamByName("above").SetAsInteger(0);
  dm->AQuery2->Open();
  std::vector<std::string> names;
  for (; !dm->AQuery2->Eof(); dm->AQuery2->Next())
    names.push_back(dm->AQuery2->FieldByName("name")->AsString().ToUtf8());
  EXPECT_EQ(names, (std::vector<std::string>{"法人全体", "本部'事務局"}));
  dm->AQuery2->Close();

  // The work folder's query reaches the work folder only.
  dm->WQuery->SetSQL("CREATE TABLE head (PM1 INTEGER)");
  dm->WQuery->ExecSQL();
  EXPECT_TRUE(std::filesystem::exists(File("program/WKData/head.DAT")));
  EXPECT_FALSE(std::filesystem::exists(File("program/2026/head.DAT")));
}

TEST_F(DataModuleTest, TheDepartmentsTableTakesTwentyOneRowsAndRefusesTheNextSilently) {
  TDM dm(File("program"));
  dm.SetDataDirectories(File("program/2026"), File("program/WKData"));
  dm.AQuery->SetSQL("CREATE TABLE BUMON (code INTEGER, Bumonmei VARCHAR(40), PRIMARY KEY (code))");
  dm.AQuery->ExecSQL();

  dm.BumonTB->Open();
  // Codes 0 to 20 make 21 rows. At the last Append the table holds 20, which the guard still lets
  // through.
  for (int code = 0; code <= 20; ++code) {
    dm.BumonTB->Append();
    dm.BumonTB->FieldByName("code")->SetAsInteger(code);
    dm.BumonTB->Post();
  }
  // The refusal leaves Append as an EAbort. The checks after it show that the table is back in
  // browse state with no half-made row, so it can be closed without a cancel.
  EXPECT_THROW(dm.BumonTB->Append(), platform::EAbort);
  EXPECT_EQ(dm.BumonTB->State(), platform::dsBrowse);
  EXPECT_EQ(dm.BumonTB->RecordCount(), 21);
  dm.BumonTB->Close();
}

TEST_F(DataModuleTest, TheSharedTablesReachTheirFoldersAndTheHeadingKeepsItsDateFormats) {
  TDM dm(File("program"));
  dm.SetDataDirectories(File("program/2026"), File("program/WKData"));
  // The work folder's header and the data folder's Head: one name, two
  // folders, found without regard to case.
  dm.WQuery->SetSQL(DataModuleText("CREATE TABLE head (自期日 DATE, 至期日 DATE, 会計期首 DATE, 施設名 CHARACTER(40))").bytes());
  dm.WQuery->ExecSQL();
  dm.AQuery->SetSQL(DataModuleText("CREATE TABLE Head (施設名 CHARACTER(40))").bytes());
  dm.AQuery->ExecSQL();
  const std::string facility = DataModuleText("施設名").bytes();
  dm.head->Open();
  dm.head->Append();
  dm.head->FieldByName(DataModuleText("自期日").bytes())->SetAsString(Cp932String("2016/04/01"));
  dm.head->FieldByName(DataModuleText("至期日").bytes())->SetAsString(Cp932String("2017/03/31"));
  dm.head->FieldByName(facility)->SetAsString(DataModuleText("高等学校"));
  dm.head->Post();
  dm.head->Close();
  dm.MHead->Open();
  // The row was just posted to the work folder's header, so a count of 0 proves that MHead reads
  // the other folder.
  EXPECT_EQ(dm.MHead->RecordCount(), 0);
  dm.MHead->Close();

  dm.DispHead->Open();
  // The row written through `head` is read through DispHead, which shows that the two components
  // share one table.
  EXPECT_EQ(dm.DispHead->FieldByName(facility)->AsString().ToUtf8(), "高等学校");
  // Needs DispHead open on its record, since the period dates are taken from there. The display
  // mode 1 asks for western years, which differ from the era formats set at construction.
  dm.SetHeadDateFormats(0, 1, Cp932String("vesQ7K3"));
  // Closing and opening again is the point of the test: the formats must come back without a
  // second call to SetHeadDateFormats.
  dm.DispHead->Close();
  dm.DispHead->Open();
  auto* start = dynamic_cast<platform::TDateTimeField*>(dm.DispHead->FieldByName(DataModuleText("自期日").bytes()));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->DisplayFormat.ToUtf8(), "yyyy\"年\" m\"月\" d\"日から\"");
  // The month and day have no leading zero; the gap before each of them is the blank written in
  // the format.
  EXPECT_EQ(start->DisplayText().ToUtf8(), "2016年 4月 1日から");
  EXPECT_EQ(dm.HeadDateFormats().PeriodEnd.ToUtf8(), "yyyy\"年\" m\"月\"d\"日まで\"");
  dm.DispHead->Close();
}

// The books are written with forced flushes, the work folder without: a
// voucher committed to the data folder's journal waits for the disk, one
// committed to the work folder's journal does not. (The count takes in the
// syncs whose wait the test run skips.)
TEST_F(DataModuleTest, AVoucherCommitForcesTheDiskForTheBooksAndNotForTheWorkFolder) {
  std::filesystem::create_directory(File("books"));
  testing::TBookProgram books(File("books/"));
  TDM& dm = books.DM();
  // The same two-line voucher goes to both journals, so the flush setting of the database is what
  // separates the cases.
  const struct {
    const char* folder;
    kura::TKuraDatabase* database;
    kura::TKuraTable* journal;
    bool forced;
  } cases[] = {{"data", dm.KuraDatabase1, dm.denpyou1TB, true},
               {"work", dm.KuraDatabase2, dm.Wden1TB, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    c.journal->Open();
    // Taken after the journal is open, so syncs made by opening it do not count.
    const std::uint64_t before = platform::DiskSyncsMade();
    c.database->StartTransaction();
    for (int line = 1; line <= 2; ++line) {
      c.journal->Append();
      c.journal->FieldByName("SNo")->SetAsInteger(1);
      c.journal->FieldByName("Sub_No")->SetAsInteger(line);
      c.journal->Post();
    }
    c.database->Commit();
    // Only whether a sync took place is compared, not how many, so the engine may change the
    // number of syncs per commit. The count is read before Close, whose own writes stay out of it.
    EXPECT_EQ(platform::DiskSyncsMade() > before, c.forced);
    c.journal->Close();
  }
}

}  // namespace
}  // namespace app
