// What the charts and pickers rely on of the table and query components,
// one row per service, over the chart book.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/masters/testing/masters_fixture.h"
#include "engine/components/kura_database.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/index_defs.h"

namespace app {
namespace {

using platform::Cp932String;
using platform::TVariant;
using testing::RunSql;

// Exercises the table, query and database components: key search, ranges, filters, master-detail
// links, table creation and removal, transactions and sums. Each row's lambda sets up its case,
// performs the operation and returns true when the outcome fits, often by comparing it with a
// count taken another way. Table() gives an open component, Scratch() a closed one that only
// describes a table until Fill() creates it. SetUp runs once for the single test, so edits and
// scratch tables from one row remain for the next, and a new row needs its own table name.
class SqlServicesContractTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    Write(testing::ChartBook());
    // Has to follow Write, since it loads department 1's chart from the book just written into
    // WWW, where several rows look for kamoku.
    DM().LoadDeptChart(1);
  }

  static std::unique_ptr<kura::TKuraTable> Table(const char* database, const char* name, const char* index = "") {
    auto table = std::make_unique<kura::TKuraTable>();
    table->SetSessionName("BBB");
    table->SetDatabaseName(database);
    table->SetTableName(name);
    if (*index) table->SetIndexFieldNames(index);
    table->Open();
    return table;
  }
  static std::string Code(kura::TKuraTable& table) { return table.FieldByName("code")->AsString().ToUtf8(); }

  // A closed component for the work folder's table `name`, with two fields
  // and a primary key on `code`.
  static std::unique_ptr<kura::TKuraTable> Scratch(const char* name) {
    auto table = std::make_unique<kura::TKuraTable>();
    table->SetSessionName("BBB");
    table->SetDatabaseName("WWW");
    table->SetTableName(name);
    table->FieldDefs().Add("code", platform::ftString, 5);
    table->FieldDefs().Add("SNo", platform::ftInteger);
    table->IndexDefs().Add("", "code", platform::ixPrimary | platform::ixUnique);
    return table;
  }
  // Creates the table of `table` and appends (code, SNo) rows; leaves it closed.
  static void Fill(kura::TKuraTable& table, std::initializer_list<std::pair<const char*, int>> rows) {
    table.CreateTable();
    table.Open();
    for (const auto& [code, sno] : rows) {
      table.Append();
      table.FieldByName("code")->SetAsString(Cp932String(code));
      table.FieldByName("SNo")->SetAsInteger(sno);
      table.Post();
    }
    // Left closed because callers go on to rename or delete the table, and DeleteTable refuses an
    // open one.
    table.Close();
  }
  template <class Work>
  static bool Raises(Work work) {
    try {
      work();
    } catch (const std::exception&) {
      return true;
    }
    return false;
  }
  static std::string KamokuName(const char* code) {
    return Value("AAA", std::string("SELECT 科目名 FROM kamoku WHERE code = '") + code + "'");
  }
  // The journal lines whose date is on or after `day`, counted by walking.
  static int LinesFrom(const std::string& day) {
    auto t = Table("AAA", "denpyou1");
    int count = 0;
    // Reads each record without a filter, so the count can serve as an independent check on
    // filtered results. The comparison adds 1 or 0.
    for (t->First(); !t->Eof(); t->Next()) count += t->FieldByName("hizuke")->AsDateTime() >= Date(day);
    return count;
  }
};

TEST_F(SqlServicesContractTest, EachServiceDoesWhatTheChartsRelyOn) {
  const struct {
    const char* service;
    std::function<bool()> holds;
  } rows[] = {
      {"FindKey: an integer on a text key is its decimal text",
       [] {
         auto t = Table("AAA", "kamoku");
         return t->FindKey({TVariant(40100)}) && Code(*t) == "40100";
       }},
      {"FindKey obeys the filter",
       [] {
         auto t = Table("AAA", "kamoku");
         // Account 40100 exists, as the row above shows, but has FlgA 0, so the filter hides it
         // and the search must miss it; 40000 has another FlgA and is found.
         t->SetFilterText(Cp932String("FlgA<>0"));
         t->SetFiltered(true);
         return !t->FindKey({TVariant(Cp932String("40100"))}) && t->FindKey({TVariant(Cp932String("40000"))});
       }},
      {"FindKey with three values",
       [] {
         auto t = Table("AAA", "Mhojokamoku");
         return t->FindKey({TVariant(2), TVariant(Cp932String("10120")), TVariant(Cp932String("002"))});
       }},
      {"FindNearest: the first key at or after",
       [] {
         auto t = Table("WWW", "kamoku", "code");
         // Keys compare as text: "41" sorts after "40200" and before "48000", and with no key in
         // between the cursor lands on 48000.
         t->FindNearest({TVariant(Cp932String("41"))});
         return Code(*t) == "48000";
       }},
      {"SetRange inclusive, kept while the filter toggles",
       [] {
         auto t = Table("AAA", "Mkamoku");
         // Both bounds are full keys of department 1 and both rows count, giving 2. After the
         // filter goes on and off the count must be 2 again; a lost range would show the whole
         // table.
         t->SetRange({TVariant(1), TVariant(Cp932String("40100"))}, {TVariant(1), TVariant(Cp932String("40200"))});
         const int before = t->RecordCount();
         t->SetFilterText(Cp932String("FlgA=0"));
         t->SetFiltered(true);
         t->SetFiltered(false);
         return before == 2 && t->RecordCount() == 2;
       }},
      {"filter with \"FlgA<>0 or FlgJ=1\"",
       [] {
         RunSql("WWW", "UPDATE kamoku SET FlgJ = 1 WHERE code = '40100'");
         const int posting = std::stoi(Value("WWW", "SELECT Count(*) FROM kamoku WHERE FlgA = 0"));
         auto t = Table("WWW", "kamoku", "code");
         const int all = t->RecordCount();
         t->SetFilterText(Cp932String("FlgA<>0 or FlgJ=1"));
         t->SetFiltered(true);
         // Rows with FlgA other than 0 number all - posting, and 40100 comes back through FlgJ,
         // hence + 1: of 30 rows with 20 at FlgA 0, 11 remain. The test posting > 1 makes sure
         // that the filter really hides something.
         return posting > 1 && t->RecordCount() == all - posting + 1;
       }},
      {"filter with an empty text constant",
       [] {
         auto t = Table("AAA", "BUMON");
         t->SetFilterText(Cp932String("Bumonmei=\"\""));
         t->SetFiltered(true);
         return t->RecordCount() == 17;
       }},
      {"NOT IN delete",
       [] {
         RunSql("AAA", "DELETE FROM kamoku WHERE code = '50210'");
         // Deleting the account from kamoku first leaves its Mkamoku rows without a partner, which
         // gives NOT IN something to remove.
         RunSql("AAA", "Delete From Mkamoku where code Not In (Select code from kamoku) ");
         return Value("AAA", "SELECT Count(*) FROM Mkamoku WHERE code = '50210'") == "0";
       }},
      {"SetMasterSource: the detail shows the master's rows and follows it",
       [] {
         auto master = Table("AAA", "Mkamoku");
         platform::TDataSource source(master.get());
         // Built by hand because Table() would open it before the master is set. Declared after
         // source and master, it is destroyed before them, so it never outlives what it points to.
         auto detail = std::make_unique<kura::TKuraTable>();
         detail->SetSessionName("BBB");
         detail->SetDatabaseName("AAA");
         detail->SetTableName("Mhojokamoku");
         detail->SetMasterSource(&source);
         // These are the master's field names. They pair by position with the detail's key fields,
         // so code feeds kamoku_CD although the names differ.
         detail->SetMasterFields("B_ID;code");
         detail->Open();
         const int subs = std::stoi(Value("AAA", "SELECT Count(*) FROM Mhojokamoku WHERE B_ID = 2 AND kamoku_CD = '10120'"));
         if (!master->FindKey({TVariant(2), TVariant(Cp932String("10120"))})) return false;
         const int of_account = detail->RecordCount();
         const bool own_rows = detail->FieldByName("kamoku_CD")->AsString().bytes() == "10120" &&
                               detail->FieldByName("B_ID")->AsInteger() == 2;
         master->FindKey({TVariant(2), TVariant(Cp932String("40100"))});
         return subs > 0 && of_account == subs && own_rows && detail->RecordCount() == 0;
       }},
      {"Exists and CreateTable from the field and index definitions",
       [] {
         auto t = Scratch("CTable");
         const bool before = t->Exists();
         Fill(*t, {{"00002", 2}, {"00001", 1}});
         auto opened = Table("WWW", "CTable");
         opened->First();
         return !before && t->Exists() && opened->RecordCount() == 2 && Code(*opened) == "00001";
       }},
      {"AddIndex: a named index on an existing table",
       [] {
         auto t = Scratch("CIndex");
         // SNo runs against code: by key 00001 comes first, but by SNo 10 comes before 20 and
         // 00002 leads.
         Fill(*t, {{"00001", 20}, {"00002", 10}});
         t->AddIndex("BySNo", "SNo", 0);
         t->SetIndexName("BySNo");
         t->Open();
         t->First();
         return Code(*t) == "00002";
       }},
      {"EmptyTable, closed or open exclusively (an open table is refreshed)",
       [] {
         auto t = Scratch("CEmpty");
         Fill(*t, {{"00001", 1}, {"00002", 2}});
         t->EmptyTable();
         const bool closed_emptied = Table("WWW", "CEmpty")->RecordCount() == 0;
         Fill(*Scratch("CEmpty2"), {{"00001", 1}});
         auto open = Scratch("CEmpty2");
         open->SetExclusive(true);
         open->Open();
         // Emptied through the same component that has it open, so its count and Eof must show the
         // change without reopening.
         open->EmptyTable();
         return closed_emptied && open->RecordCount() == 0 && open->Eof();
       }},
      {"RenameTable takes the new name",
       [] {
         auto t = Scratch("COld");
         Fill(*t, {{"00001", 1}});
         t->RenameTable("CNew");
         auto old_name = Scratch("COld");
         return t->Exists() && !old_name->Exists() && Table("WWW", "CNew")->RecordCount() == 1;
       }},
      {"DeleteTable; an error when missing or open",
       [] {
         auto t = Scratch("CGone");
         Fill(*t, {{"00001", 1}});
         t->Open();
         const bool open_refused = Raises([&] { t->DeleteTable(); }) && t->Active();
         t->Close();
         t->DeleteTable();
         return open_refused && !t->Exists() && Raises([&] { t->DeleteTable(); });
       }},
      {"a folder path as database, absolute or relative",
       [this] {
         const std::string data = books_.DataDir();
         const int accounts = std::stoi(Value("AAA", "SELECT Count(*) FROM kamoku"));
         const bool absolute = Table(Cp932String::FromUtf8(data).bytes().c_str(), "kamoku")->RecordCount() == accounts;
         const auto here = std::filesystem::current_path();
         // For a folder such as /t/program/Data/, the first parent_path only drops the trailing
         // separator and the second gives /t/program; the name Data then leads to the same tables
         // from there.
         std::filesystem::current_path(std::filesystem::path(data).parent_path().parent_path());
         const std::string relative_name = std::filesystem::path(data).parent_path().filename().string();
         bool relative = false;
         // The working directory belongs to the whole process, so an exception must not skip the
         // line that puts it back; it just leaves relative false.
         try {
           relative = Table(relative_name.c_str(), "kamoku")->RecordCount() == accounts;
         } catch (...) {
         }
         std::filesystem::current_path(here);
         return absolute && relative;
       }},
      {"one transaction per database: commit keeps, rollback undoes, a second start fails",
       [this] {
         kura::TKuraDatabase& aaa = *DM().KuraDatabase1;
         // Writes through its own component, which knows the database only by the name AAA.
         // Rollback has to undo it all the same, so the transaction covers the database and not
         // one component.
         auto rename = [](const char* name) {
           auto t = Table("AAA", "kamoku");
           t->FindKey({TVariant(Cp932String("40100"))});
           t->Edit();
           t->FieldByName(Cp932String::FromUtf8("科目名").bytes())->SetAsString(Cp932String::FromUtf8(name));
           t->Post();
         };
         const std::string before = KamokuName("40100");
         aaa.StartTransaction();
         std::string second;
         try {
           // Must throw and yet leave the first transaction running, since the rename and Rollback
           // below still depend on it.
           aaa.StartTransaction();
         } catch (const std::exception& error) {
           second = error.what();
         }
         rename("取り消す名前");
         aaa.Rollback();
         const bool undone = KamokuName("40100") == before;
         aaa.StartTransaction();
         rename("残す名前");
         aaa.Commit();
         return second.find("already has an active transaction.") != std::string::npos && undone &&
                KamokuName("40100") == "残す名前" && !aaa.InTransaction();
       }},
      {"an unaliased sum is named \"Sum Of \" and the field",
       [] {
         kura::TKuraQuery query;
         query.SetSessionName("BBB");
         query.SetDatabaseName("AAA");
         query.SetSQL("SELECT Lcode, Sum(Lkingaku) FROM denpyou1 GROUP BY Lcode");
         query.Open();
         return query.FieldCount() == 2 && query.Fields()[1]->FieldName() == "Sum Of Lkingaku" &&
                query.FieldByName("Sum Of Lkingaku")->AsFloat() > 0;
       }},
      {"filters with dates written \"yyyy-mm-dd\"",
       [] {
         const int from_may = LinesFrom("2024-05-01");
         auto t = Table("AAA", "denpyou1");
         const int all = t->RecordCount();
         t->SetFilterText(Cp932String("hizuke>=\"2024-05-01\""));
         t->SetFiltered(true);
         const int filtered = t->RecordCount();
         // The filter is still on, so the new text has to take effect at once.
         t->SetFilterText(Cp932String("hizuke=\"2024-04-10\""));
         const int on_day = t->RecordCount();
         // The lines of one day are those from April 10 minus those from April 11, say 12 - 9 = 3.
         // Requiring from_may to lie between 0 and all keeps a filter that passes everything or
         // nothing from succeeding.
         return from_may > 0 && from_may < all && filtered == from_may && on_day > 0 &&
                on_day == LinesFrom("2024-04-10") - LinesFrom("2024-04-11");
       }},
      {"a sum over no rows is empty",
       [] {
         const auto rows = Rows("AAA", "SELECT Sum(Lkingaku) FROM denpyou1 WHERE SNo = -1");
         // Without GROUP BY a sum still returns one row, holding NULL, which Rows gives as empty
         // text. The size is tested first so that rows[0] exists.
         return rows.size() == 1 && rows[0][0].empty();
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.service);
    EXPECT_TRUE(row.holds());
  }
}

}  // namespace
}  // namespace app
