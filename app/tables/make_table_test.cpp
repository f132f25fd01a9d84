/*
 * Tests TMakeTable on real tables in a temporary folder, and the declared layouts against the
 * written descriptions. A test plants tables as an older version or a killed start would leave
 * them, runs the make steps, then reads layouts back as text and rows as maps of text. The two are
 * checked apart: ExpectSameLayouts sees columns and indexes, ExpectRows only the fields its first
 * row names. Planting has to come before the make step, which would otherwise create the same
 * tables in their current layout.
 */
#include "app/tables/make_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/tables/data_folder_tables.h"
#include "app/tables/link_layouts.h"
#include "app/tables/program_folder_tables.h"
#include "app/tables/table_access.h"
#include "app/tables/table_upgrade_error.h"
#include "app/tables/testing/table_layouts.h"
#include "app/tables/testing/written_layouts.h"
#include "app/tables/upgrade_layouts.h"
#include "app/tables/work_folder_tables.h"
#include "engine/components/kura_session.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"

namespace app {
namespace {

using platform::Cp932String;
using testing::CreateTableOfLayout;
using testing::DumpTables;
using testing::FindLayout;
using testing::LayoutsOf;
using testing::LayoutsText;
using testing::TLayout;
using testing::TLayoutFolders;
using testing::WrittenLayouts;
using testing::WrittenLayoutsAsStored;

using Row = std::map<std::string, std::string>;  // field -> value as text, UTF-8

std::string Cp932(const std::string& utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

// getline drops the line ends and gives no empty last line for a text that ends in one, so a final
// newline makes no difference to a comparison.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Table and index names, and the fields an index names, as the engine
// compares them: without regard to ASCII case.
std::string Folded(const std::string& line) {
  // Column lines keep their case. An indented line is returned untouched unless `primary key` or
  // `index` follows two leading spaces, which is what position 1 means for a pattern that itself
  // starts with a space. So `index Lcode` equals `index lcode`, but a field `Code` differs from
  // `code`.
  if (!line.empty() && line[0] == ' ' && line.find(" primary key ") != 1 && line.find(" index ") != 1) return line;
  std::string folded = line;
  // Goes through unsigned char because tolower is undefined for most negative values, and the
  // bytes of Japanese names can be negative as plain char.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

// Layout texts compared line by line, each difference shown with the table
// it belongs to.
void ExpectSameLayouts(const std::string& actual, const std::string& expected) {
  const std::vector<std::string> got = Lines(actual);
  const std::vector<std::string> want = Lines(expected);
  std::string table;
  int shown = 0;
  // Runs to the end of the longer text, so that a missing or extra line shows as "(none)". It
  // stops after 20 differences, since one inserted line can put all later ones out of step.
  for (std::size_t i = 0; i < std::max(got.size(), want.size()) && shown < 20; ++i) {
    const std::string a = i < got.size() ? got[i] : "(none)";
    const std::string b = i < want.size() ? want[i] : "(none)";
    // An unindented line of the expected text is a table's heading; it is remembered for the
    // messages about the lines below it.
    if (!b.empty() && b[0] != ' ') table = b;
    if (Folded(a) != Folded(b)) {
      ADD_FAILURE() << "line " << i + 1 << " (" << table << "): got \"" << a << "\", want \"" << b << "\"";
      ++shown;
    }
  }
}

// The journal's indexes on each side's account within a department, which
// this program adds to the written layouts: they keep an account's sums (the
// voucher screen's budget popup) from reading the whole journal.
void AddJournalCodeIndexes(TLayoutFolders& folders) {
  for (TLayout& table : folders["data"]) {
    if (table.Name != "denpyou1") continue;
    // Appended behind the keys already there, because the comparison goes by line order.
    table.Keys.push_back("index Lcode (Lcode, FlgT)");
    table.Keys.push_back("index Rcode (Rcode, FlgT)");
  }
}

// What a fresh start leaves in the three folders, as the tables' descriptions
// write it.
TLayoutFolders ExpectedFolders() {
  TLayoutFolders folders = WrittenLayoutsAsStored();
  // A new installation makes `Regist` with texts of 50 and widens it to the
  // upgrade's `Regist$` at the same start.
  TLayout widened = FindLayout(folders.at("upgrade"), "Regist$");
  // Migrate ends with the new table under the old name, so the expected layout is that of
  // `Regist$`, called `Regist`.
  widened.Name = "Regist";
  for (TLayout& table : folders["program"]) {
    if (table.Name == "Regist") table = widened;
  }
  // Dump returns only program, data and work, so the other groups have to go. This one can go only
  // after `Regist$` was copied from it.
  folders.erase("upgrade");
  // The link tables come with the link screens, not with the start.
  folders.erase("link");
  folders.erase("link scratch");
  AddJournalCodeIndexes(folders);
  return folders;
}

// Gives each test its own empty folders, the data and work folders inside the program folder, with
// a TProgram open on them. The product code is this program's own, so MakeWorkTables also makes
// the survey-form tables unless a test changes the settings.
class MakeTableTest : public platform::testing::TempFolderTest {
 protected:
  MakeTableTest() {
    // Parents come first: create_directory makes one level only and fails when the parent is
    // missing.
    for (const char* folder : {"program", "program/WKData", "program/2026"})
      std::filesystem::create_directory(File(folder));
    program_ = std::make_unique<TProgram>(File("program"));
    program_->OpenDataFolder(File("program/2026"), File("program/WKData"));
    TCorporationSettings settings;
    settings.ProductCode = Cp932String(kProductCodeQ7K3);
    program_->ReloadSettings(settings);
  }
  ~MakeTableTest() override {
    // The program and its data module's tables go before the sessions are finalized. Both steps
    // are over before the base class's destructor runs.
    program_.reset();
    kura::FinalizeSessions();
  }

  // Each call uses a new TMakeTable and goes through all three folders, so a second call in a test
  // plays the part of the program's next start.
  void MakeAll() {
    TMakeTable make_table(*program_);
    make_table.MakeProgramTables();
    make_table.MakeDataTables();
    make_table.MakeWorkTables();
  }

  TLayoutFolders Dump() {
    return {{"program", DumpTables("HM", File("program"))},
            {"data", DumpTables("AAA", File("program/2026"))},
            {"work", DumpTables("WWW", File("program/WKData"))}};
  }

  // Every file of the three folders with its bytes.
  std::map<std::string, std::string> FolderFiles() {
    // Keyed by path, so that a file added or removed shows as well as one changed. Binary mode
    // keeps the bytes as they are on platforms that translate line ends.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(File("program"))) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files[entry.path().string()] = bytes.str();
    }
    return files;
  }

  void AddRows(const std::string& database, const std::string& table, const std::vector<Row>& rows) {
    // Relies on the databases the fixture's program has opened, as only a database name is given
    // here and no folder. Values go in as text for the field to convert; fields a row does not
    // name are left unset.
    kura::TKuraTable component;
    component.SetSessionName("BBB");
    component.SetDatabaseName(database);
    component.SetTableName(table);
    component.Open();
    for (const Row& row : rows) {
      component.Append();
      for (const auto& [field, value] : row)
        component.FieldByName(Cp932(field))->SetAsString(Cp932String::FromUtf8(value));
      component.Post();
    }
    component.Close();
  }

  // The rows of `table`, each with the fields `like` names, as text.
  std::vector<Row> ReadRows(const std::string& database, const std::string& table, const Row& like) {
    // Only the field names of `like` count, its values are ignored. An unset field reads back as
    // an empty text, so null and an empty string look alike here.
    kura::TKuraTable component;
    component.SetSessionName("BBB");
    component.SetDatabaseName(database);
    component.SetTableName(table);
    component.Open();
    std::vector<Row> rows;
    for (component.First(); !component.Eof(); component.Next()) {
      Row row;
      for (const auto& entry : like) row[entry.first] = component.FieldByName(Cp932(entry.first))->AsString().ToUtf8();
      rows.push_back(row);
    }
    component.Close();
    return rows;
  }

  void ExpectRows(const std::string& database, const std::string& table, const std::vector<Row>& expected) {
    // The first expected row decides which fields are read, so `expected` must not be empty and
    // its rows must all name the same fields. The order of the rows is compared too.
    const std::vector<Row> rows = ReadRows(database, table, expected.front());
    EXPECT_EQ(rows, expected) << table;
  }

  std::unique_ptr<TProgram> program_;
};

// Creates `layout` (an older version) under its own name in `database`.
void CreateOlder(const std::string& database, const TTableLayout& layout) { RunScript(database, CreateScript({layout})); }

TEST(TableLayoutsTest, EachDeclaredLayoutIsTheWrittenOne) {
  std::vector<TTableLayout> program = ProgramFolderLayouts();
  // MakeProgramTables makes `PathRec` apart from the folder's script, so its layout is added by
  // hand.
  program.push_back(PathRecLayout());
  std::vector<TTableLayout> work = WorkFolderLayouts();
  // Begin and end come from two separate calls, which works only because SurveyFormLayouts returns
  // the same vector both times.
  work.insert(work.end(), SurveyFormLayouts().begin(), SurveyFormLayouts().end());
  TLayoutFolders declared = {
      {"program", LayoutsOf(program)},
      {"data", LayoutsOf(DataFolderLayouts())},
      {"work", LayoutsOf(work)},
      {"upgrade", LayoutsOf({HeadUpgradeLayout(), BumonUpgradeLayout(), RegistUpgradeLayout(), Kamoku2UpgradeLayout()})},
      {"link", LayoutsOf(LinkLayouts())},
      {"link scratch", LayoutsOf(LinkScratchLayouts())},
  };
  TLayoutFolders written = WrittenLayouts();
  AddJournalCodeIndexes(written);
  // PathRec is made from field definitions, which know no compression.
  for (TLayout& table : written["program"]) {
    if (table.Name == "PathRec") table.Compression = "none";
  }
  ExpectSameLayouts(LayoutsText(declared), LayoutsText(written));
}

// Takes the word after each EXISTS, which lists tables and indexes in the order of the script. A
// statement without EXISTS would be missing from the list and fail the test. `FlgCBcode` is
// expected four times because four tables have an index of that name.
TEST(TableLayoutsTest, TheScriptsHoldEveryTableInTheWrittenOrderWithItsIndexesAfterIt) {
  struct Case {
    const char* What;
    const platform::Cp932String& Script;
    std::vector<std::string> Statements;  // the first words after "EXISTS"
  };
  const Case cases[] = {
      {"program folder", MakeHeadMScript(), {"HeadM", "Regist"}},
      {"data folder", MakeTableAScript(),
       {"Head", "denpyou1", "hizuke", "Lcode", "Rcode", "BUMON", "kamoku", "FlgCBcode", "kamoku2", "CCode", "FlgCBcode",
        "hojokamoku", "Mkamoku", "FlgCBcode", "Mkamoku2", "FlgCBcode", "CCode", "Mhojokamoku", "Regist2", "kariire",
        "syohizei"}},
      {"survey forms", CBumonbetuTBQryWScript(), {"CBumonbetu", "CBumonbetu2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<std::string> statements;
    std::istringstream words(c.Script.ToUtf8());
    std::string previous;
    for (std::string word; words >> word; previous = word) {
      if (previous == "EXISTS") statements.push_back(word);
    }
    EXPECT_EQ(statements, c.Statements);
  }
}

TEST_F(MakeTableTest, AFreshStartCreatesEveryTableAsTheLayoutsSayAndASecondStartChangesNothing) {
  MakeAll();
  ExpectSameLayouts(LayoutsText(Dump()), LayoutsText(ExpectedFolders()));

  // Compares bytes and not only layouts: a migration or a seeding that wrongly ran again could
  // leave the layouts equal and still change a file.
  const std::map<std::string, std::string> before = FolderFiles();
  MakeAll();
  EXPECT_EQ(FolderFiles(), before);
}

TEST_F(MakeTableTest, TheSurveyFormTablesComeOnlyWithThisProductsCode) {
  TCorporationSettings settings;
  settings.ProductCode = Cp932String("vesW8K3");
  program_->ReloadSettings(settings);
  TMakeTable(*program_).MakeWorkTables();
  EXPECT_FALSE(std::filesystem::exists(File("program/WKData/CBumonbetu.DAT")));
  // Shows that the step ran at all; without this, the missing `CBumonbetu` could just mean that
  // nothing was made.
  EXPECT_TRUE(std::filesystem::exists(File("program/WKData/kamoku.DAT")));
}

// Each table is planted in a layout that its upgrade check picks out, then one MakeAll takes the
// folders through added columns, migrations and a rebuild. The same row lists serve as input and
// as expectation, so a value lost, altered or put into another column shows.
TEST_F(MakeTableTest, FoldersOfTheOldestVersionReachTheCurrentLayoutsWithEveryRowKeptByName) {
  // The older layouts the upgrade starts from, each holding rows.
  CreateOlder("AAA", OlderLayout("AAA", "Head"));
  // The old size of `職印１` is what starts the migration to `Head$`.
  const std::vector<Row> head_rows = {
      {{"法人名", "学校法人ぽるて学園"}, {"PM2", "1"}, {"職印１", "理事長"}, {"職印５", "監事"}, {"会計期首", "2026/04/01"}}};
  AddRows("AAA", "Head", head_rows);

  CreateOlder("AAA", OlderLayout("AAA", "BUMON"));
  // The empty F2 and F3 must come back empty: a null that turned into 0 on the way would fail.
  const std::vector<Row> bumon_rows = {
      {{"code", "0"}, {"Bumonmei", "法人全体"}, {"Path", "C:\\会計\\"}, {"F1", "1"}, {"F2", ""}, {"F3", ""}},
      {{"code", "1"}, {"Bumonmei", "高等学校"}, {"Path", ""}, {"F1", "1"}, {"F2", "1234"}, {"F3", ""}},
      {{"code", "2"}, {"Bumonmei", "小計"}, {"Path", ""}, {"F1", "2"}, {"F2", ""}, {"F3", "1"}}};
  AddRows("AAA", "BUMON", bumon_rows);

  CreateOlder("AAA", OlderLayout("AAA", "kamoku2"));
  // This layout has no `FlgI`, so the rows move through `kamoku2$$`, which then takes the old
  // name.
  const std::vector<Row> kamoku2_rows = {{{"SNo", "10"}, {"科目名", "学生生徒等納付金収入"}, {"FlgH", "11"}, {"code", "10100"}},
                                         {{"SNo", "20"}, {"科目名", "手数料収入"}, {"FlgH", ""}, {"code", "10200"}}};
  AddRows("AAA", "kamoku2", kamoku2_rows);

  CreateOlder("AAA", OlderLayout("AAA", "kamoku"));
  // `B01` is missing here, so columns are added to the table where it stands and no row is moved.
  const std::vector<Row> kamoku_rows = {{{"code", "1000"}, {"科目名", "現金"}, {"A00", "100"}, {"A01", "60"}}};
  AddRows("AAA", "kamoku", kamoku_rows);

  // The journal with its date index only: the code indexes come with the upgrade.
  CreateOlder("AAA", OlderLayout("AAA", "denpyou1"));
  const std::vector<Row> journal_rows = {
      {{"SNo", "10001"}, {"Sub_No", "1"}, {"Lcode", "1000"}, {"Rkingaku", "5000"}, {"FlgT", "1"}}};
  AddRows("AAA", "denpyou1", journal_rows);

  CreateOlder("AAA", OlderLayout("AAA", "Mkamoku"));
  const std::vector<Row> mkamoku_rows = {{{"B_ID", "1"}, {"code", "1000"}, {"予算", "123456"}, {"注記", "注記の文"}}};
  AddRows("AAA", "Mkamoku", mkamoku_rows);

  // The work folder's kamoku in the data folder's layout, its head with the
  // narrow corporation name, TEKIYOU without the department mark.
  CreateOlder("WWW", OlderLayout("WWW", "kamoku"));
  // This table goes through Rebuild: parked as `XXXXkamoku`, made anew by the work folder's
  // script, filled by field name, and the parked one dropped once the row counts agree.
  const std::vector<Row> work_kamoku_rows = {{{"code", "1000"}, {"科目名", "現金"}, {"FlgA", "1"}},
                                             {{"code", "2000"}, {"科目名", "預金"}, {"FlgA", "0"}}};
  AddRows("WWW", "kamoku", work_kamoku_rows);
  CreateOlder("WWW", OlderLayout("WWW", "head"));
  const std::vector<Row> work_head_rows = {{{"法人名", "学校法人ぽるて学園"}, {"施設名", "高等学校"}, {"自期日", "2026/05/01"}}};
  AddRows("WWW", "head", work_head_rows);
  CreateOlder("WWW", OlderLayout("WWW", "TEKIYOU"));
  const std::vector<Row> tekiyou_rows = {{{"code1", "1000"}, {"code2", "2000"}, {"RenNo", "1"}, {"摘要名", "電話料金"}}};
  AddRows("WWW", "TEKIYOU", tekiyou_rows);

  // The program folder: HeadM without the export path, Regist of 50.
  CreateOlder("HM", OlderLayout("HM", "HeadM"));
  const std::vector<Row> headm_rows = {{{"法人名", "学校法人ぽるて学園"}, {"PM5", "1234"}, {"PathName1", "/data/2026/"}}};
  AddRows("HM", "HeadM", headm_rows);
  CreateOlder("HM", OlderLayout("HM", "Regist"));
  // Fifty characters fill the old S1 completely, so a text cut short on its way to the wider field
  // would show.
  const std::vector<Row> regist_rows = {{{"ID", "400"}, {"P1", "1"}, {"S1", std::string(50, 'x')}},
                                        {{"ID", "1526"}, {"P1", ""}, {"S1", "設定"}}};
  AddRows("HM", "Regist", regist_rows);

  MakeAll();

  // The layouts: as a fresh start makes them, but for the two that the
  // upgrade widens or types differently.
  TLayoutFolders expected = ExpectedFolders();
  for (TLayout& table : expected["data"]) {
    if (table.Name == "Head") table.Fields[0].Type = "CHARACTER(100)";
    if (table.Name == "kamoku") {
      for (auto& field : table.Fields) {
        // KamokuAddDisplayMarks adds these columns as INTEGER, while the script for a fresh table
        // gives them another type.
        if (field.Name[0] == 'B') field.Type = "INTEGER";
      }
    }
  }
  ExpectSameLayouts(LayoutsText(Dump()), LayoutsText(expected));

  ExpectRows("AAA", "Head", head_rows);
  ExpectRows("AAA", "BUMON", bumon_rows);
  ExpectRows("AAA", "kamoku2", kamoku2_rows);
  ExpectRows("AAA", "kamoku", kamoku_rows);
  ExpectRows("AAA", "Mkamoku", mkamoku_rows);
  ExpectRows("AAA", "denpyou1", journal_rows);
  ExpectRows("WWW", "kamoku", work_kamoku_rows);
  ExpectRows("WWW", "head", work_head_rows);
  ExpectRows("WWW", "TEKIYOU", tekiyou_rows);
  ExpectRows("HM", "HeadM", headm_rows);
  ExpectRows("HM", "Regist", regist_rows);
}

// BUMON has no `F4` here and so is rebuilt, but one column holds a value the new layout cannot
// take. The copy stops there, the new table is dropped and the old one gets its name back.
// MakeDataTables reports the failure only after seeding the tax classes.
TEST_F(MakeTableTest, ARebuildThatCannotKeepEveryValueLeavesTheOldTableWithItsRows) {
  struct Case {
    const char* What;
    const char* Field;
    const char* Type;
    const char* Value;
  };
  // The 25 full-width letters take 50 bytes in CP932, which fit the planted column of 60 but not
  // the new field. `abc` fits CHARACTER(10) but is no integer.
  const Case cases[] = {
      {"a text where the new layout has a number", "F1", "CHARACTER(10)", "abc"},
      {"a name longer than the new field", "Bumonmei", "CHARACTER(60)", "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Both tables are dropped between the cases. A `syohizei` seeded by the first case would
    // already hold its 15 rows, and the check at the end would prove nothing for the second.
    for (const char* table : {"BUMON", "syohizei"}) {
      if (std::filesystem::exists(File(std::string("program/2026/") + table + ".DAT"))) {
        kura::TKuraTable component;
        component.SetSessionName("BBB");
        component.SetDatabaseName("AAA");
        component.SetTableName(table);
        component.DeleteTable();
      }
    }
    TLayout old_bumon{"BUMON", {}, {"primary key (code)"}};
    // Path already has its 200, so the size check passes it by, and the missing `F4` alone sends
    // BUMON to Rebuild.
    old_bumon.Fields = {{"code", "INTEGER"}, {"Bumonmei", "CHARACTER(40)"}, {"Path", "CHARACTER(200)"},
                        {"F1", "INTEGER"},   {"F2", "INTEGER"},            {"F3", "INTEGER"}};
    for (auto& field : old_bumon.Fields) {
      if (field.Name == c.Field) field.Type = c.Type;
    }
    CreateTableOfLayout("AAA", "BUMON", old_bumon);
    const std::vector<Row> rows = {{{"code", "0"}, {"Bumonmei", "法人全体"}, {"F1", "1"}},
                                   {{"code", "1"}, {"Bumonmei", "高等学校"}, {"F1", "1"}}};
    AddRows("AAA", "BUMON", rows);
    // Added last, so that two good rows are copied before the third fails and the rebuild has a
    // partly filled table to undo.
    AddRows("AAA", "BUMON", {{{"code", "2"}, {c.Field, c.Value}}});

    try {
      TMakeTable(*program_).MakeDataTables();
      // Reached only when MakeDataTables returns normally. ADD_FAILURE records the failure and
      // goes on, so the checks below still run.
      ADD_FAILURE() << "no failure reported";
    } catch (const ETableUpgrade& error) {
      EXPECT_EQ(error.Prefix(), "AAA");
      EXPECT_EQ(error.TableName(), "BUMON");
      EXPECT_EQ(TableTroubleMessage(error).ToUtf8(),
                "AAA　トラブルがありますので、ヴェルミドまでご連絡ください。　BUMON\n"
                "処理中にエラーが発生しました。もう一度実行しても直らないときは、「詳細」の内容をヴェルミドにお知らせください。");
      // CopyByFieldName counts rows from 1, so the row with code 2 is row 3.
      EXPECT_NE(error.Failure().Details.find("row 3"), std::string::npos) << "the failure's own words behind 詳細";
    }
    const std::vector<TLayout> tables = DumpTables("AAA", File("program/2026"));
    // Six columns mean that the old table is back; the new layout has `F4` as well.
    EXPECT_EQ(FindLayout(tables, "BUMON").Fields.size(), 6u);
    std::vector<Row> all_rows = rows;
    // Begins with blanks, then the case's own field is overwritten: in the first case F1 becomes
    // `abc` and Bumonmei stays empty.
    all_rows.push_back({{"code", "2"}, {"Bumonmei", ""}, {"F1", ""}});
    all_rows.back()[c.Field] = c.Value;
    ExpectRows("AAA", "BUMON", all_rows);
    // Nothing is left under the stand-in name; the steps after the rebuild ran.
    EXPECT_FALSE(std::filesystem::exists(File("program/2026/XXXXBUMON.DAT")));
    // Fifteen rows show that the seed ran although the rebuild before it had failed.
    EXPECT_EQ(ReadRows("AAA", "syohizei", {{"zeiID", ""}}).size(), 15u);
  }
}

TEST_F(MakeTableTest, ATableLeftUnderTheStandInNameIsNeverOverwritten) {
  TLayout leftover{"XXXX", {{"code", "INTEGER"}, {"Bumonmei", "CHARACTER(40)"}}, {}};
  CreateTableOfLayout("AAA", "XXXX", leftover);
  AddRows("AAA", "XXXX", {{{"code", "7"}, {"Bumonmei", "前回の部門"}}});
  // Without `F4` this table goes through a rebuild while `XXXX` lies in the same folder.
  TLayout old_bumon{"BUMON", {{"code", "INTEGER"}, {"Bumonmei", "CHARACTER(40)"}, {"Path", "CHARACTER(200)"}},
                    {"primary key (code)"}};
  CreateTableOfLayout("AAA", "BUMON", old_bumon);
  AddRows("AAA", "BUMON", {{{"code", "0"}, {"Bumonmei", "法人全体"}}});

  TMakeTable(*program_).MakeDataTables();

  ExpectRows("AAA", "XXXX", {{{"code", "7"}, {"Bumonmei", "前回の部門"}}});
  // Asking for `F4` shows that the rebuild took place, as the planted table had no such column.
  ExpectRows("AAA", "BUMON", {{{"code", "0"}, {"Bumonmei", "法人全体"}, {"F4", ""}}});
  EXPECT_FALSE(std::filesystem::exists(File("program/2026/XXXX1.DAT")));
}

// What a start killed part-way through moving a table leaves behind, and the
// next start, which puts every row back under the table's name.
TEST_F(MakeTableTest, AStartKilledWhileMovingATableLosesNoRowAtTheNext) {
  const TLayout old_bumon{"BUMON",
                          {{"code", "INTEGER"}, {"Bumonmei", "CHARACTER(40)"}, {"Path", "CHARACTER(200)"}},
                          {"primary key (code)"}};
  // Taken from the expected folders so that the half-filled and the moved table have the current
  // layout, `F4` included.
  const TLayout new_bumon = FindLayout(ExpectedFolders().at("data"), "BUMON");
  const std::vector<Row> departments = {{{"code", "0"}, {"Bumonmei", "法人全体"}},
                                        {{"code", "1"}, {"Bumonmei", "高等学校"}}};
  struct Case {
    const char* What;
    bool OldUnderStandIn;    // the old rows parked as XXXXBUMON
    bool NewUnderOwnName;    // a new BUMON holding the first row only
    bool NewUnderMoveName;   // a migration's BUMON$ holding every row
  };
  const Case cases[] = {
      {"a rebuild killed after parking the old table", true, false, false},
      {"a rebuild killed while copying into the new table", true, true, false},
      {"a migration killed between deleting the old table and renaming the new", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // With the folder emptied the other tables are missing too, so each case also runs the script
    // that creates tables. Recovery has to come before it: `BUMON$` is renamed only while BUMON is
    // absent, and an empty BUMON made by the script would leave the rows stranded.
    std::filesystem::remove_all(File("program/2026"));
    std::filesystem::create_directory(File("program/2026"));
    if (c.OldUnderStandIn) {
      TLayout parked = old_bumon;
      parked.Name = "XXXXBUMON";
      CreateTableOfLayout("AAA", "XXXXBUMON", parked);
      AddRows("AAA", "XXXXBUMON", departments);
    }
    if (c.NewUnderOwnName) {
      CreateTableOfLayout("AAA", "BUMON", new_bumon);
      // Holds one department of two: if this table were kept in place of the parked one, the
      // second row would be missing from the result.
      AddRows("AAA", "BUMON", {departments[0]});
    }
    if (c.NewUnderMoveName) {
      TLayout moved = new_bumon;
      moved.Name = "BUMON$";
      CreateTableOfLayout("AAA", "BUMON$", moved);
      AddRows("AAA", "BUMON$", departments);
    }

    TMakeTable(*program_).MakeDataTables();

    std::vector<Row> expected = departments;
    // No step writes a value to `F4`, so it must read as empty, whether the column came from the
    // rebuild or with the moved table.
    for (Row& row : expected) row["F4"] = "";
    ExpectRows("AAA", "BUMON", expected);
    EXPECT_FALSE(std::filesystem::exists(File("program/2026/XXXXBUMON.DAT")));
    EXPECT_FALSE(std::filesystem::exists(File("program/2026/BUMON$.DAT")));
  }
}

TEST_F(MakeTableTest, AJournalLeftUnderTheRenumberingCopysNameIsTheJournalAtTheNextStart) {
  MakeAll();
  const std::vector<Row> journal_rows = {{{"SNo", "1"}, {"Sub_No", "1"}, {"Lcode", "1000"}, {"Lkingaku", "5000"}},
                                         {{"SNo", "2"}, {"Sub_No", "1"}, {"Lcode", "2000"}, {"Lkingaku", "700"}}};
  AddRows("AAA", "denpyou1", journal_rows);
  // Killed after the journal was deleted and before the copy took its name.
  kura::TKuraTable journal;
  journal.SetSessionName("BBB");
  journal.SetDatabaseName("AAA");
  journal.SetTableName("denpyou1");
  // From here the journal exists only as `WTBL7`. The next start must take it back before looking
  // for missing tables; otherwise the script would make an empty `denpyou1`, and the rename, which
  // needs that name free, would not happen.
  journal.RenameTable("WTBL7");

  MakeAll();
  ExpectRows("AAA", "denpyou1", journal_rows);
  kura::TKuraTable copy;
  copy.SetSessionName("BBB");
  copy.SetDatabaseName("AAA");
  copy.SetTableName("WTBL7");
  // The name is free again because the table was renamed back, not copied.
  EXPECT_FALSE(copy.Exists());
}

TEST_F(MakeTableTest, TheTaxClassesAreSeededOnlyIntoAnEmptyTable) {
  TMakeTable(*program_).MakeDataTables();
  const Row like = {{"zeiID", ""}, {"zeimei", ""}, {"zeiritu", ""}, {"kubun", ""}, {"P1", ""},
                    {"P2", ""},    {"P3", ""},     {"P4", ""},      {"P5", ""},    {"S1", ""}};
  const std::vector<Row> rows = ReadRows("AAA", "syohizei", like);
  ASSERT_EQ(rows.size(), 15u);
  // SeedSyohizei fills the fields by position from one seed line split at its commas. A field with
  // no value there stays unset, which is why P5 and S1 read as empty texts.
  EXPECT_EQ(rows[0], (Row{{"zeiID", "0"}, {"zeimei", "非課税科目"}, {"zeiritu", "1.05"}, {"kubun", "0"}, {"P1", "105"},
                          {"P2", "4"}, {"P3", "25"}, {"P4", "100"}, {"P5", ""}, {"S1", ""}}));
  EXPECT_EQ(rows[11], (Row{{"zeiID", "21"}, {"zeimei", "課税科目"}, {"zeiritu", "1.1"}, {"kubun", "1"}, {"P1", "110"},
                           {"P2", "7.8"}, {"P3", "22"}, {"P4", "78"}, {"P5", ""}, {"S1", ""}}));

  // A table holding any row is left as it is, even with rows missing.
  kura::TKuraTable syohizei;
  syohizei.SetSessionName("BBB");
  syohizei.SetDatabaseName("AAA");
  syohizei.SetTableName("syohizei");
  // Removes the rows but keeps the table, so that a single row can be put in. The seed looks only
  // at whether the row count is zero, so one row is enough to keep it from adding anything.
  syohizei.EmptyTable();
  AddRows("AAA", "syohizei", {{{"zeiID", "11"}, {"zeimei", "課税科目"}}});
  TMakeTable(*program_).MakeDataTables();
  ExpectRows("AAA", "syohizei", {{{"zeiID", "11"}, {"zeimei", "課税科目"}}});
}

}  // namespace
}  // namespace app
