// What the report screens rely on in the SQL engine and the dataset
// components, over a totalled fixture book: each statement or filter form
// the screens use, with the rows it must give.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/field.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

std::string Sjis(const std::string& utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

class ReportSqlContractTest : public platform::testing::TempFolderTest {
 protected:
  ReportSqlContractTest() : books_(Folder(), testing::TBookName::A) { EXPECT_TRUE(books_.RunPeriod({})); }

  void Prepare(kura::TKuraQuery& query, const std::string& sql,
               const std::vector<std::pair<const char*, const char*>>& params) {
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    query.SetSQL(Sjis(sql));
    for (const auto& [name, value] : params) query.ParamByName(name).SetAsString(Cp932String::FromUtf8(value));
  }

  // The values of `field` (UTF-8 name) over the result, in its order.
  std::vector<std::string> Column(kura::TKuraQuery& query, const std::string& field) {
    std::vector<std::string> values;
    for (query.First(); !query.Eof(); query.Next()) values.push_back(query.FieldByName(Sjis(field))->AsString().ToUtf8());
    return values;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

TEST_F(ReportSqlContractTest, SelectFormsGiveTheirRows) {
  const struct {
    const char* name;
    const char* sql;
    std::vector<std::pair<const char*, const char*>> params;
    const char* field;  // read by this name
    std::vector<std::string> values;
  } cases[] = {
      {"aliases in either letter case",
       "Select K1.code, k1.\"科目名\" From kamoku As K1 Where k1.code = :PM1", {{"PM1", "10110"}}, "科目名", {"現金"}},
      {"an unaliased sum is read as \"Sum Of\" in any case",
       "Select Sum(借方) From kamoku Where FlgA=0 and FlgB=1", {}, "sum of 借方", {"3100000"}},
      {"an aliased sum by its alias", "Select Sum(貸方) as kashi From kamoku Where code = '10110'", {}, "kashi",
       {"70000"}},
      {"a sum over no rows is empty", "Select Sum(借方) From kamoku Where code = 'none'", {}, "Sum Of 借方", {""}},
      {"Order By … Desc", "Select * From kamoku Where FlgB=2 and FlgA=0 Order By FlgC Desc , code Desc", {},
       "code", {"48500", "40200", "40100", "58500", "50220", "50210", "50100"}},
      {"like against a parameter", "Select code From kamoku Where code like :PM1 Order By code", {{"PM1", "101%"}},
       "code", {"10100", "10110", "10120"}},
      {"\"00000\" beside kamoku.\"科目名\" in a union",
       "Select \"00000\" as kamoku_CD ,\"すべて\" as kamoku.\"科目名\" from hojokamoku"
       "  Left Join kamoku On hojokamoku.kamoku_CD=kamoku.code"
       "  union Select kamoku_CD , kamoku.\"科目名\" From hojokamoku"
       "  Left join kamoku On hojokamoku.kamoku_CD=kamoku.code  Order By kamoku_CD",
       {}, "kamoku_CD", {"00000", "10120"}},
      {"a bracketed name and is not null",
       "Select * From kamoku Where [残高合計] is not null and code like '101%' Order By code", {}, "code",
       {"10100", "10110", "10120"}},
      {"is null: a computed line", "Select * From kamoku Where 借方 is null", {}, "code", {"59000"}},
      {"unqualified columns across a join",
       "Select * From hojokamoku Left Join kamoku On hojokamoku.kamoku_CD=kamoku.code"
       " Order By kamoku_CD , hojo_CD",
       {}, "補助科目名", {"Ａ銀行", "Ｂ銀行"}},
      {"a parameter between codes", "Select hojo_CD From hojokamoku Where kamoku_CD between :PM1 and :PM2",
       {{"PM1", "00000"}, {"PM2", "99999"}}, "hojo_CD", {"001", "002"}},
      {"a quote in a parameter stays a value", "Select code From kamoku Where code = :PM1",
       {{"PM1", "1' or '1'='1"}}, "code", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kura::TKuraQuery query;
    Prepare(query, c.sql, c.params);
    query.Open();
    EXPECT_EQ(Column(query, c.field), c.values);
    query.Close();
  }
}

TEST_F(ReportSqlContractTest, StatementsWithoutRowsCreateAndDelete) {
  // In order: each statement, then what a check query reads afterwards.
  const struct {
    const char* name;
    const char* sql;
    std::vector<std::pair<const char*, const char*>> params;
    const char* check;
    std::vector<std::string> left;
  } cases[] = {
      {"Create Table with a primary key",
       "Create Table \"WK05\" (kamoku_ID Integer, kamokumei Char(40), FlgA Integer, kin1 Money,"
       " Primary key(kamoku_ID) )",
       {}, "Select kamoku_ID as k From WK05", {}},
      {"a key of two texts", "Create Table WK06 (kamoku_CD Char(5), hojo_CD Char(3), Primary key(kamoku_CD, hojo_CD))",
       {}, "Select kamoku_CD + hojo_CD as k From WK06", {}},
      {"insert", "Insert Into WK06 (kamoku_CD, hojo_CD) Values ('10120', '001')", {},
       "Select kamoku_CD + hojo_CD as k From WK06 Order By k", {"10120001"}},
      {"insert", "Insert Into WK06 (kamoku_CD, hojo_CD) Values ('10120', '009')", {},
       "Select kamoku_CD + hojo_CD as k From WK06 Order By k", {"10120001", "10120009"}},
      {"insert", "Insert Into WK06 (kamoku_CD, hojo_CD) Values ('30100', '001')", {},
       "Select kamoku_CD + hojo_CD as k From WK06 Order By k", {"10120001", "10120009", "30100001"}},
      {"delete with like against a parameter", "Delete From WK06 Where kamoku_CD like :PM1", {{"PM1", "301%"}},
       "Select kamoku_CD + hojo_CD as k From WK06 Order By k", {"10120001", "10120009"}},
      {"delete not In a sub-select joining texts with +",
       "Delete From WK06 Where (kamoku_CD + hojo_CD) not In (Select kamoku_CD + hojo_CD From hojokamoku)", {},
       "Select kamoku_CD + hojo_CD as k From WK06 Order By k", {"10120001"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kura::TKuraQuery statement;
    Prepare(statement, c.sql, c.params);
    statement.ExecSQL();
    kura::TKuraQuery left;
    Prepare(left, c.check, {});
    left.Open();
    EXPECT_EQ(Column(left, "k"), c.left);
  }
}

TEST_F(ReportSqlContractTest, FiltersRestrictWhatNavigationSees) {
  const struct {
    const char* name;
    const char* filter;
    std::vector<std::string> codes;
  } cases[] = {
      {"a bracketed name against zero", "[残高合計]<>0 and FlgA=0 and FlgB=1", {"10110", "10120", "30100", "39000"}},
      {"or of two figures", "([残高合計]<>0 or [前残高]<>0) and FlgA=0 and code < \"20000\"", {"10110", "10120"}},
      {"like with %", "code like \"101%\"", {"10100", "10110", "10120"}},
      {"is Null: the computed line", "[借方] is Null", {"59000"}},
      {"is Not Null with a number", "[借方] is Not Null and [借方] > 1000000 and FlgA=0 and FlgB=1", {"10120"}},
      {"an empty filter lets everything through", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kura::TKuraTable table;
    table.SetSessionName("BBB");
    table.SetDatabaseName("WWW");
    table.SetTableName("kamoku");
    table.SetFilterText(Cp932String::FromUtf8(c.filter));
    table.SetFiltered(true);
    table.Open();
    std::vector<std::string> codes;
    for (table.First(); !table.Eof(); table.Next()) codes.push_back(table.FieldByName("code")->AsString().bytes());
    if (c.codes.empty())
      EXPECT_EQ(static_cast<int>(codes.size()), 27);  // every chart row
    else
      EXPECT_EQ(codes, c.codes);
    table.Close();
  }
}

}  // namespace
}  // namespace app
