// What the charts and pickers rely on of the table and query components,
// one row per service, over the chart book.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/masters/testing/masters_fixture.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"

namespace app {
namespace {

using platform::Cp932String;
using platform::TVariant;
using testing::RunSql;

class SqlServicesContractTest : public testing::MastersFolderTest {
 protected:
  void SetUp() override {
    Write(testing::ChartBook());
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
         t->FindNearest({TVariant(Cp932String("41"))});
         return Code(*t) == "48000";
       }},
      {"SetRange inclusive, kept while the filter toggles",
       [] {
         auto t = Table("AAA", "Mkamoku");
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
         RunSql("AAA", "Delete From Mkamoku where code Not In (Select code from kamoku) ");
         return Value("AAA", "SELECT Count(*) FROM Mkamoku WHERE code = '50210'") == "0";
       }},
      {"a sum over no rows is empty",
       [] {
         const auto rows = Rows("AAA", "SELECT Sum(Lkingaku) FROM denpyou1 WHERE SNo = -1");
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
