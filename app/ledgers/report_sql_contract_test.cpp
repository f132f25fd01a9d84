// What the report screens rely on in the SQL engine and the dataset
// components, over a totalled fixture book: each statement or filter form
// the screens use, with the rows it must give.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/testing/fixture_books.h"
#include "engine/components/kura_query.h"
#include "engine/components/kura_table.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/variant.h"
#include "platform/os/testing/temp_folder.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

using platform::Cp932String;

using platform::TVariant;

// SQL texts and field names go to the engine as CP932 bytes while the literals here are UTF-8, so
// a name with kanji has to pass through this: 科目名 is 9 bytes in UTF-8 and 6 in CP932.
std::string Sjis(const std::string& utf8) { return Cp932String::FromUtf8(utf8).bytes(); }

TVariant Text(const char* utf8) { return TVariant(Cp932String::FromUtf8(utf8)); }

// A closed table of the work folder.
void PointAt(kura::TKuraTable& table, const std::string& name) {
  table.SetSessionName("BBB");
  table.SetDatabaseName("WWW");
  table.SetTableName(name);
}

// The key texts of a work table's rows from the current one on, at most
// `limit`: `code`, or `kamoku_CD` + `hojo_CD` for the sub-accounts.
std::vector<std::string> KeysFromHere(kura::TKuraTable& table, std::size_t limit = 100) {
  // No First is called, so the list starts wherever the caller left the cursor. Afterwards the
  // cursor stands on the row after the last one taken, or at the end.
  std::vector<std::string> keys;
  for (; !table.Eof() && keys.size() < limit; table.Next()) {
    // hojokamoku has no `code` field, so FindField gives null there and the two key parts are
    // joined: 10120 and 001 become 10120001.
    const platform::TField* code = table.FindField("code");
    keys.push_back(code != nullptr ? code->AsString().bytes()
                                   : table.FieldByName("kamoku_CD")->AsString().bytes() +
                                         table.FieldByName("hojo_CD")->AsString().bytes());
  }
  return keys;
}

std::string CurrentKey(kura::TKuraTable& table) {
  return table.FieldByName("kamoku_CD")->AsString().bytes() + table.FieldByName("hojo_CD")->AsString().bytes();
}

// GoogleTest builds this object anew for each TEST_F, so a test starts from a book that the
// constructor has filled and totalled again, while the steps inside one test share the book and
// see each other's changes.
class ReportSqlContractTest : public platform::testing::TempFolderTest {
 protected:
  // A constructor can't hold an ASSERT, which returns, so a failed totalling is reported by EXPECT
  // and the test body runs all the same.
  ReportSqlContractTest() : books_(Folder(), testing::TBookName::A) { EXPECT_TRUE(books_.RunPeriod({})); }

  // Leaves the query closed; the caller picks Open or ExecSQL. The text is set before the values
  // because the parameters are looked up by the :names it contains.
  void Prepare(kura::TKuraQuery& query, const std::string& sql,
               const std::vector<std::pair<const char*, const char*>>& params) {
    query.SetSessionName("BBB");
    query.SetDatabaseName("WWW");
    query.SetSQL(Sjis(sql));
    // A value is not pasted into the statement, so 1' or '1'='1 is compared with `code` as a whole
    // and matches no row.
    for (const auto& [name, value] : params) query.ParamByName(name).SetAsString(Cp932String::FromUtf8(value));
  }

  // The values of `field` (UTF-8 name) over the result, in its order.
  std::vector<std::string> Column(kura::TKuraQuery& query, const std::string& field) {
    std::vector<std::string> values;
    // First rewinds, so one open query can be read several times, once for each field. A null
    // value arrives as an empty text.
    for (query.First(); !query.Eof(); query.Next()) values.push_back(query.FieldByName(Sjis(field))->AsString().ToUtf8());
    return values;
  }

  platform::testing::ScriptedMessageBoxes boxes_;
  platform::testing::CountingBusyCursor cursor_;
  testing::TFixtureBooks books_;
};

// The union relies on duplicates being dropped: hojokamoku has two rows, both under 10120, so each
// half yields its code twice, yet 00000 and 10120 come out once. In the Desc case FlgC decides
// first, which is why 48500 to 40100 precede 58500; `code` falls only within one FlgC value.
TEST_F(ReportSqlContractTest, SelectFormsGiveTheirRows) {
  const struct {
    const char* name;
    const char* sql;
    std::vector<std::pair<const char*, const char*>> params;
    const char* field;  // read by this name
    // {} means no rows at all, while {""} means one row whose value is empty, as a sum over no
    // rows gives.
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
      {"Group By: one row per group, sums by alias",
       "Select FlgB, code, Sum(借方) as d From kamoku Where FlgA=0 Group By FlgB Order By FlgB", {}, "d",
       {"3100000", "3000000"}},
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

// The cases build on each other and can't be reordered. The three inserts leave 10120001, 10120009
// and 30100001 in WK06; like '301%' takes away the last, and the sub-select then removes 10120009,
// since hojokamoku knows 10120 only with 001 and 002.
TEST_F(ReportSqlContractTest, StatementsWithoutRowsCreateAndDelete) {
  // In order: each statement, then what a check query reads afterwards.
  const struct {
    const char* name;
    const char* sql;
    std::vector<std::pair<const char*, const char*>> params;
    // Must name its column k, since the loop reads that field whatever the table.
    const char* check;
    std::vector<std::string> left;
  } cases[] = {
      {"Create Table with a primary key",
       "Create Table \"WK05\" (kamoku_ID Integer, kamokumei Char(40), FlgA Integer, kin1 Money,"
       " Primary key(kamoku_ID) )",
       {}, "Select kamoku_ID as k From WK05", {}},
      {"Create Table if not exists naming the language and the sort",
       "CREATE TABLE IF NOT EXISTS WK07 (code CHAR(5), PRIMARY KEY (code) LANGUAGE \"ANSI Standard\" SORT \"Default Order\")",
       {}, "Select code as k From WK07", {}},
      {"the same again: nothing changes",
       "CREATE TABLE IF NOT EXISTS WK07 (code CHAR(5), PRIMARY KEY (code) LANGUAGE \"ANSI Standard\" SORT \"Default Order\")",
       {}, "Select code as k From WK07", {}},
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
    // Empty stands for the whole chart, not for no rows, so a filter that matches nothing can't be
    // expressed in this table.
    std::vector<std::string> codes;
  } cases[] = {
      {"a bracketed name against zero", "[残高合計]<>0 and FlgA=0 and FlgB=1", {"10110", "10120", "30100", "32010"}},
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
      EXPECT_EQ(static_cast<int>(codes.size()), 29);  // every chart row
    else
      EXPECT_EQ(codes, c.codes);
    table.Close();
  }
}

// Each case opens its own table and so starts at the first row of its order and filter. That shows
// in the failed finds: looking for 10115 leaves 10000 current, and looking for 10110 through
// FlgB=2 leaves 40000.
TEST_F(ReportSqlContractTest, TablesVisitFindAndRangeByTheirIndex) {
  enum TStep { Visit, FindKey, FindNearest, Range };
  const struct {
    const char* name;
    const char* table;
    // At most one of the two index columns is filled; with both empty the table keeps its primary
    // key's order.
    const char* index_name;
    const char* index_fields;
    const char* filter;
    TStep step;
    // A key gives one value for each key field, so hojokamoku takes two. A range needs exactly two
    // values, because the loop takes values[0] as its start and values[1] as its end.
    std::vector<TVariant> values;  // the key, or the range's start then end
    bool found;                    // FindKey's answer
    std::vector<std::string> keys;  // from the current row on (Visit, Range: all)
  } cases[] = {
      {"no index chosen: the primary key's order", "kamoku", "", "", "", Visit, {}, true,
       {"10000", "10100", "10110", "10120"}},
      {"an index by name", "kamoku", "FlgCBcode", "", "", Visit, {}, true,
       {"10000", "10100", "10110", "10120", "10200", "19000", "19999", "50000"}},
      {"an index by its leading fields", "kamoku", "", "FlgC;FlgB;code", "", Visit, {}, true,
       {"10000", "10100", "10110", "10120", "10200", "19000", "19999", "50000"}},
      {"FindKey on a text key", "kamoku", "", "", "", FindKey, {Text("10120")}, true, {"10120", "10200"}},
      {"an integer for a text key is its decimal text", "kamoku", "", "", "", FindKey, {TVariant(10110)}, true,
       {"10110"}},
      {"a missing key leaves the current row", "kamoku", "", "", "", FindKey, {Text("10115")}, false, {"10000"}},
      {"FindKey sees only what the filter lets through", "kamoku", "", "", "FlgB=2", FindKey, {Text("10110")},
       false, {"40000"}},
      {"a key of two fields", "hojokamoku", "", "", "", FindKey, {Text("10120"), Text("002")}, true,
       {"10120002"}},
      {"FindNearest: the first key not below", "kamoku", "", "", "", FindNearest, {Text("10115")}, true,
       {"10120"}},
      {"a range of the primary key, both ends included", "kamoku", "", "", "", Range,
       {Text("10100"), Text("10200")}, true, {"10100", "10110", "10120", "10200"}},
      {"a range of an index's leading field", "kamoku", "FlgCBcode", "", "", Range, {TVariant(1), TVariant(1)},
       true, {"30000", "30100", "31000", "32010", "32900", "39999", "40000", "40100", "40200", "48000", "48500", "49999"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kura::TKuraTable table;
    PointAt(table, c.table);
    if (*c.index_name) table.SetIndexName(c.index_name);
    if (*c.index_fields) table.SetIndexFieldNames(c.index_fields);
    table.SetFilterText(Cp932String(c.filter));
    table.SetFiltered(*c.filter != 0);
    table.Open();
    std::vector<std::string> keys;
    switch (c.step) {
      case Visit:
        // The limit is the number of keys expected, so this compares the beginning of the order:
        // the first case reads 4 of the 29 accounts and ignores the rest.
        keys = KeysFromHere(table, c.keys.size());
        break;
      case FindKey:
        EXPECT_EQ(table.FindKey(c.values), c.found);
        keys = KeysFromHere(table, c.keys.size());
        break;
      case FindNearest:
        // 10115 falls between 10110 and 10120, so the cursor lands on 10120, where FindKey with
        // the same value reports false and stays put.
        table.FindNearest(c.values);
        keys = KeysFromHere(table, c.keys.size());
        break;
      case Range:
        // Start and end are lists of key values, compared with the index's leading field:
        // FlgCBcode with 1 to 1 gives the rows whose FlgC is 1, in the index's order.
        table.SetRange({c.values[0]}, {c.values[1]});
        table.First();
        keys = KeysFromHere(table);
        break;
    }
    EXPECT_EQ(keys, c.keys);
    table.Close();
  }
}

// The detail is tied to the master by settings made before Open; afterwards only the master is
// moved. The accounts go from one with two sub-accounts to one with none and back, so the test
// sees the detail both emptied and refilled.
TEST_F(ReportSqlContractTest, ADetailTableShowsTheRowsOfTheMastersRecord) {
  kura::TKuraTable master;
  PointAt(master, "kamoku");
  master.Open();
  platform::TDataSource source(&master);
  kura::TKuraTable detail;
  PointAt(detail, "hojokamoku");
  // The master's `code` is matched with the first field of this index, so kamoku_CD has to lead
  // it.
  detail.SetIndexFieldNames("kamoku_CD;hojo_CD");
  detail.SetMasterSource(&source);
  detail.SetMasterFields("code");
  detail.Open();
  const struct {
    const char* master;
    std::vector<std::string> details;
  } cases[] = {
      {"10120", {"10120001", "10120002"}},
      {"10110", {}},
      {"10120", {"10120001", "10120002"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    ASSERT_TRUE(master.FindKey({Text(c.master)}));
    detail.First();
    EXPECT_EQ(KeysFromHere(detail), c.details);
  }
  detail.Close();
  master.Close();
}

// The link here is by name: the :code parameter is left without a value, and the query takes it
// from the field `code` of the master's current record. The loop never reopens the query, so
// moving the master has to be enough to give new rows.
TEST_F(ReportSqlContractTest, ADetailQueryTakesItsParametersFromTheMastersRecord) {
  kura::TKuraTable master;
  PointAt(master, "kamoku");
  master.Open();
  platform::TDataSource source(&master);
  kura::TKuraQuery detail;
  Prepare(detail, "Select hojo_CD From hojokamoku Where kamoku_CD = :code Order By hojo_CD", {});
  detail.SetDataSource(&source);
  detail.Open();
  const struct {
    const char* master;
    std::vector<std::string> details;
  } cases[] = {
      {"10120", {"001", "002"}},
      {"10110", {}},
      {"10120", {"001", "002"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.master);
    ASSERT_TRUE(master.FindKey({Text(c.master)}));
    EXPECT_EQ(Column(detail, "hojo_CD"), c.details);
  }
  detail.Close();
  master.Close();
}

// One table component goes through its whole life here, so the steps depend on their order and on
// each one leaving it closed: `rows` opens it again after a step.
TEST_F(ReportSqlContractTest, TablesAreCreatedEmptiedDeletedAndRepointed) {
  kura::TKuraTable table;
  PointAt(table, "WK$$");
  // Clears both lists first, since the test defines the table twice, with a key and without, and
  // the old entries would otherwise remain.
  auto define = [&](bool keyed) {
    table.FieldDefs().Clear();
    table.IndexDefs().Clear();
    table.FieldDefs().Add("code", platform::ftString, 5);
    table.FieldDefs().Add("FlgA", platform::ftSmallint);
    table.FieldDefs().Add("Cnt", platform::ftInteger);
    table.FieldDefs().Add("kin", platform::ftCurrency);
    table.FieldDefs().Add(Sjis("比"), platform::ftFloat);
    table.FieldDefs().Add("hizuke", platform::ftDate);
    table.FieldDefs().Add("chk", platform::ftBoolean);
    // The primary index has an empty name. With it the rows come back as 10, 20, 30; without it as
    // appended, 30, 10, 20.
    if (keyed) table.IndexDefs().Add("", "code", platform::ixPrimary);
  };
  // Fills `code` alone and leaves the other six fields unset. It opens and closes the table itself
  // and so expects it closed.
  auto append = [&](std::vector<const char*> codes) {
    table.Open();
    for (const char* code : codes) {
      table.Append();
      table.FieldByName("code")->SetAsString(Cp932String(code));
      table.Post();
    }
    table.Close();
  };
  auto rows = [&] {
    table.Open();
    std::vector<std::string> keys = KeysFromHere(table);
    table.Close();
    return keys;
  };
  // In order: each step, then whether the table exists and its rows.
  const struct {
    const char* name;
    std::function<void()> step;
    bool exists;
    std::vector<std::string> keys;
  } steps[] = {
      {"defined, not yet created", [&] { define(true); }, false, {}},
      {"created with every field type and a primary key", [&] { table.CreateTable(); }, true, {}},
      {"rows come back in key order", [&] { append({"30", "10", "20"}); }, true, {"10", "20", "30"}},
      {"an open table exists too",
       [&] {
         table.Open();
         EXPECT_TRUE(table.Exists());
         table.Close();
       },
       true, {"10", "20", "30"}},
      {"emptied while open (to itself), the layout kept",
       [&] {
         // Exclusive use is asked for while the table is closed and given back only after Close,
         // since it takes effect at opening.
         table.SetExclusive(true);
         table.Open();
         table.EmptyTable();
         EXPECT_EQ(table.FieldCount(), 7);
         table.Close();
         table.SetExclusive(false);
       },
       true, {}},
      {"deleted", [&] { table.DeleteTable(); }, false, {}},
      {"without an index: rows in the order appended",
       [&] {
         define(false);
         table.CreateTable();
         append({"30", "10", "20"});
       },
       true, {"30", "10", "20"}},
      {"emptied while closed", [&] { table.EmptyTable(); }, true, {}},
      {"a closed component pointed at another table",
       [&] {
         // WK$$ is deleted while the component still points at it. Then its definitions go, as
         // they describe WK$$ and not the table it is pointed at next.
         table.DeleteTable();
         table.FieldDefs().Clear();
         table.IndexDefs().Clear();
         table.SetTableName("hojokamoku");
       },
       true, {"10120001", "10120002"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.step();
    EXPECT_EQ(table.Exists(), s.exists);
    if (s.exists) {
      EXPECT_EQ(rows(), s.keys);
    }
  }
  // `table` now names hojokamoku, so a second component is needed to see that WK$$ is gone from
  // the folder.
  kura::TKuraTable gone;
  PointAt(gone, "WK$$");
  EXPECT_FALSE(gone.Exists());
}

// The same edit is made twice, and both times the query itself shows the new name; what differs is
// whether the table got it. The copy has to come first, because the live case changes the stored
// name and 現金 would no longer be found.
TEST_F(ReportSqlContractTest, AQueryWithoutALiveResultEditsItsOwnCopy) {
  const struct {
    const char* name;
    bool live;
    const char* in_table;  // 科目名 of 10110 in the table afterwards
  } cases[] = {
      {"a copy: the table keeps its name", false, "現金"},
      {"a live single-table select writes through", true, "小口現金"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kura::TKuraQuery query;
    Prepare(query, "Select * From kamoku Where code = :PM1", {{"PM1", "10110"}});
    query.SetRequestLive(c.live);
    query.Open();
    query.Edit();
    query.FieldByName(Sjis("科目名"))->SetAsString(Cp932String::FromUtf8("小口現金"));
    query.Post();
    EXPECT_EQ(query.FieldByName(Sjis("科目名"))->AsString().ToUtf8(), "小口現金");
    query.Close();
    kura::TKuraTable table;
    PointAt(table, "kamoku");
    table.Open();
    ASSERT_TRUE(table.FindKey({Text("10110")}));
    EXPECT_EQ(table.FieldByName(Sjis("科目名"))->AsString().ToUtf8(), c.in_table);
    table.Close();
  }
}

TEST_F(ReportSqlContractTest, FieldsByNameLabelSizeAndEmptyValues) {
  kura::TKuraTable table;
  PointAt(table, "kamoku");
  table.Open();
  ASSERT_TRUE(table.FindKey({Text("10110")}));
  table.FieldByName("code")->SetDisplayLabel(Sjis("コード"));
  const struct {
    const char* name;
    std::function<std::string()> read;
    std::string value;
  } cases[] = {
      {"a name in any letter case", [&] { return table.FieldByName("CODE")->AsString().bytes(); }, "10110"},
      {"a field by position", [&] { return table.Fields()[0]->FieldName(); }, "code"},
      {"the field's size", [&] { return std::to_string(table.FieldByName("code")->Size()); }, "5"},
      {"FindField of a field the table lacks",
       [&] { return std::string(table.FindField("nothing") == nullptr ? "none" : "found"); }, "none"},
      {"the label set", [&] { return table.FieldByName("code")->DisplayLabel(); }, Sjis("コード")},
      {"the label by default: the name", [&] { return table.FieldByName("FlgA")->DisplayLabel(); }, "FlgA"},
      {"a currency read as text", [&] { return table.FieldByName(Sjis("残高合計"))->AsString().bytes(); }, "530000"},
      {"an empty text empties a number, which reads 0",
       [&] {
         table.Edit();
         // An empty text makes the field null, not 0, though AsInteger then returns 0. Code that
         // must tell the two apart has to ask IsNull.
         table.FieldByName(Sjis("借方"))->SetAsString(Cp932String());
         const bool empty = table.FieldByName(Sjis("借方"))->IsNull();
         const std::int64_t value = table.FieldByName(Sjis("借方"))->AsInteger();
         table.Cancel();
         return std::string(empty ? "empty " : "set ") + std::to_string(value);
       },
       "empty 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(), c.value) << c.name;
  table.Close();
}

// The fields are built by hand before Open: two from the result's columns, one calculated and one
// lookup. `key` is filled by OnCalcFields, while `account` goes from kamoku_CD to the row of
// `names` with that `code` and takes its 科目名; both rows are under 10120, so both read 普通預金.
TEST_F(ReportSqlContractTest, CalculatedAndLookupFieldsAreFilledForEachRecord) {
  // Declared before the query, whose lookup field holds a pointer to it, and kept open as long as
  // the query is.
  kura::TKuraTable names;
  PointAt(names, "kamoku");
  names.Open();
  kura::TKuraQuery query;
  Prepare(query, "Select kamoku_CD, hojo_CD From hojokamoku Order By kamoku_CD, hojo_CD", {});
  // Reads the statement's columns ahead of Open, so that fields can be made from them.
  query.FieldDefs().Update();
  for (int i = 0; i < query.FieldDefs().Count(); ++i) query.AddField(query.FieldDefs()[i].CreateField());
  auto calculated = platform::CreateFieldOfType(platform::ftString, 10);
  calculated->SetFieldName("key");
  calculated->SetFieldKind(platform::fkCalculated);
  query.AddField(std::move(calculated));
  auto lookup = platform::CreateFieldOfType(platform::ftString, 40);
  lookup->SetFieldName("account");
  lookup->SetFieldKind(platform::fkLookup);
  lookup->LookupDataSet = &names;
  lookup->KeyFields = "kamoku_CD";
  lookup->LookupKeyFields = "code";
  lookup->LookupResultField = Sjis("科目名");
  query.AddField(std::move(lookup));
  query.OnCalcFields = [](platform::TDataSet& rows) {
    rows.FieldByName("key")->SetAsString(
        Cp932String(rows.FieldByName("kamoku_CD")->AsString().bytes() + "-" + rows.FieldByName("hojo_CD")->AsString().bytes()));
  };
  query.Open();
  EXPECT_EQ(Column(query, "key"), (std::vector<std::string>{"10120-001", "10120-002"}));
  EXPECT_EQ(Column(query, "account"), (std::vector<std::string>{"普通預金", "普通預金"}));
  query.Close();
  names.Close();
}

// The limit of 4 counts CP932 bytes, not characters: Ａ銀行 takes 6 bytes, two for each character, so
// two characters are kept, while ABCDEF keeps four.
TEST_F(ReportSqlContractTest, APersistentTextFieldShorterThanItsColumnCutsWhatItIsGiven) {
  kura::TKuraTable table;
  PointAt(table, "hojokamoku");
  table.InitFieldDefs();
  for (int i = 0; i < table.FieldDefs().Count(); ++i) {
    const bool name = table.FieldDefs()[i].Name == Sjis("補助科目名");
    // Each column gets its field in order, so index i of the fields matches index i of the
    // definitions. The name column alone gets a shorter one, which is named by hand because it
    // isn't made from a definition.
    table.AddField(name ? platform::CreateFieldOfType(platform::ftString, 4) : table.FieldDefs()[i].CreateField());
    if (name) table.Fields()[i]->SetFieldName(Sjis("補助科目名"));
  }
  table.Open();
  const struct {
    const char* in;
    const char* kept;
  } cases[] = {{"Ａ銀行", "Ａ銀"}, {"ABCDEF", "ABCD"}, {"AB", "AB"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    table.First();
    table.Edit();
    table.FieldByName(Sjis("補助科目名"))->SetAsString(Cp932String::FromUtf8(c.in));
    table.Post();
    EXPECT_EQ(table.FieldByName(Sjis("補助科目名"))->AsString().ToUtf8(), c.kept);
  }
  table.Close();
}

// The steps work on one open table and build on each other: the row inserted in the third is
// looked up in the fourth and deleted in the fifth. Edits are ended by moving the cursor instead
// of by Post, so each move is tested as an implied save.
TEST_F(ReportSqlContractTest, NavigationEditsAndDeletes) {
  kura::TKuraTable table;
  PointAt(table, "hojokamoku");
  table.Open();
  const struct {
    const char* name;
    std::function<void()> step;
    std::string current;
    std::vector<std::string> all;
  } steps[] = {
      {"prior on the first row stays there",
       [&] {
         table.First();
         table.Prior();
         EXPECT_TRUE(table.Bof());
       },
       "10120001", {"10120001", "10120002"}},
      {"moving off a row posts its edit",
       [&] {
         table.First();
         table.Edit();
         table.FieldByName(Sjis("補助科目名"))->SetAsString(Cp932String::FromUtf8("Ｃ銀行"));
         // Leaving the row must save the edit. Prior then returns to it, and the text is checked
         // after the loop.
         table.Next();
         table.Prior();
       },
       "10120001", {"10120001", "10120002"}},
      {"an insert with the controls' redraw suspended is posted by moving off",
       [&] {
         table.DisableControls();
         table.Append();
         table.FieldByName("kamoku_CD")->SetAsString(Cp932String("10110"));
         table.FieldByName("hojo_CD")->SetAsString(Cp932String("001"));
         // First ends the insert. The new key 10110001 sorts before 10120001, so First also lands
         // on the new row.
         table.First();
         table.EnableControls();
       },
       "10110001", {"10110001", "10120001", "10120002"}},
      {"FindKey posts a pending edit first",
       [&] {
         ASSERT_TRUE(table.FindKey({Text("10120"), Text("002")}));
         table.Edit();
         table.FieldByName(Sjis("補助科目名"))->SetAsString(Cp932String::FromUtf8("Ｄ銀行"));
         ASSERT_TRUE(table.FindKey({Text("10110"), Text("001")}));
         ASSERT_TRUE(table.FindKey({Text("10120"), Text("002")}));
         EXPECT_EQ(table.FieldByName(Sjis("補助科目名"))->AsString().ToUtf8(), "Ｄ銀行");
       },
       "10120002", {"10110001", "10120001", "10120002"}},
      {"a delete makes the following row current",
       [&] {
         ASSERT_TRUE(table.FindKey({Text("10110"), Text("001")}));
         table.Delete();
       },
       "10120001", {"10120001", "10120002"}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.step();
    EXPECT_EQ(CurrentKey(table), s.current);
    table.First();
    EXPECT_EQ(KeysFromHere(table), s.all);
    EXPECT_EQ(table.RecordCount(), static_cast<int>(s.all.size()));
  }
  // The edit made in the second step must have outlasted the insert, the other edit and the
  // delete.
  ASSERT_TRUE(table.FindKey({Text("10120"), Text("001")}));
  EXPECT_EQ(table.FieldByName(Sjis("補助科目名"))->AsString().ToUtf8(), "Ｃ銀行");
  table.Close();
}

}  // namespace
}  // namespace app
