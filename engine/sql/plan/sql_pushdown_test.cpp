// Joins whose inner table is read through a unique key the outer row fixes:
// the rows are those of a join without such a key, over one or two key
// fields, with values that cannot be keys of the field, outer misses and
// repeated executions that change which table drives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/testing/sql_table_fixture.h"

namespace kura {
namespace {

using TSqlRows = testing::TSqlTextRows;

class SqlKeyLookupTest : public testing::SqlTableTest {
 protected:
  SqlKeyLookupTest() {
    // p is keyed by id, q by (x, y), s by a three-character code; pk, qk
    // and sk hold the same rows without a key, so that each join has a twin
    // read without lookups to agree with.
    Run("CREATE TABLE p (id INTEGER, name VARCHAR(10), PRIMARY KEY (id));"
        "INSERT INTO p VALUES (1, 'one'); INSERT INTO p VALUES (2, 'two');"
        "INSERT INTO p VALUES (3, 'three');"
        "CREATE TABLE pk (id INTEGER, name VARCHAR(10));"
        "INSERT INTO pk VALUES (1, 'one'); INSERT INTO pk VALUES (2, 'two');"
        "INSERT INTO pk VALUES (3, 'three');"
        "CREATE TABLE q (x INTEGER, y VARCHAR(4), v INTEGER, PRIMARY KEY (x, y));"
        "INSERT INTO q VALUES (1, 'a', 10); INSERT INTO q VALUES (1, 'b', 11);"
        "INSERT INTO q VALUES (2, 'a', 20);"
        "CREATE TABLE s (code VARCHAR(3), label VARCHAR(5), PRIMARY KEY (code));"
        "INSERT INTO s VALUES ('abc', 'L1'); INSERT INTO s VALUES ('ab', 'L2');"
        "CREATE TABLE qk (x INTEGER, y VARCHAR(4), v INTEGER); INSERT INTO qk SELECT * FROM q;"
        "CREATE TABLE sk (code VARCHAR(3), label VARCHAR(5)); INSERT INTO sk SELECT * FROM s;"
        "CREATE TABLE o (n INTEGER, pid INTEGER, f FLOAT, t VARCHAR(10), y VARCHAR(4));"
        "INSERT INTO o VALUES (1, 1, 1.0, 'abc', 'a');"
        "INSERT INTO o VALUES (2, 2, 1.5, 'abcd', 'b');"
        "INSERT INTO o VALUES (3, 9, 2.0, 'ab', 'a');"
        "INSERT INTO o VALUES (4, NULL, NULL, NULL, NULL);"
        "INSERT INTO o VALUES (5, 2, 3.0, 'ab ', 'a')");
  }

  // The text with {p}, {q} and {s} naming the keyed tables or, with
  // suffix "k", their twins without a key.
  static std::string Tables(std::string text, const std::string& suffix) {
    for (const char* name : {"p", "q", "s"}) {
      const std::string mark = std::string("{") + name + "}";
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, mark.size(), name + suffix + " " + name);
      }
    }
    return text;
  }

  TSqlRows RunSorted(std::string_view sql) {
    TSqlRows rows = Run(sql);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_F(SqlKeyLookupTest, JoinsThroughAUniqueKey) {
  const testing::TSqlRowsCase cases[] = {
      {"inner join on the key; a miss and a NULL drop the row",
       "SELECT o.n, p.name FROM o, {p} WHERE p.id = o.pid NOJOINOPTIMIZE",
       {"1|one", "2|two", "5|two"}},
      {"the key on the left of the comparison",
       "SELECT o.n, p.name FROM o JOIN {p} ON o.pid = p.id NOJOINOPTIMIZE",
       {"1|one", "2|two", "5|two"}},
      {"LEFT OUTER: a miss and a NULL give the NULL row",
       "SELECT o.n, p.name FROM o LEFT JOIN {p} ON p.id = o.pid",
       {"1|one", "2|two", "3|null", "4|null", "5|two"}},
      {"a further condition on the keyed table is still tested",
       "SELECT o.n, p.name FROM o, {p} WHERE p.id = o.pid AND p.name <> 'two' NOJOINOPTIMIZE",
       {"1|one"}},
      {"a float that is no integer matches no integer key",
       "SELECT o.n, p.name FROM o, {p} WHERE p.id = o.f NOJOINOPTIMIZE",
       {"1|one", "3|two", "5|three"}},
      {"a text longer than the key field matches nothing; trailing blanks are no part of it",
       "SELECT o.n, s.label FROM o, {s} WHERE s.code = o.t NOJOINOPTIMIZE",
       {"1|L1", "3|L2", "5|L2"}},
      {"both fields of a two-field key",
       "SELECT o.n, q.v FROM o, {q} WHERE q.x = o.pid AND q.y = o.y NOJOINOPTIMIZE",
       {"1|10", "5|20"}},
      {"one field of a two-field key is no lookup",
       "SELECT o.n, q.v FROM o, {q} WHERE q.x = o.pid NOJOINOPTIMIZE",
       {"1|10", "1|11", "2|20", "5|20"}},
      {"the driving table read through its key", "SELECT p.name FROM {p} WHERE p.id = 2", {"two"}},
      {"a driving key that is not there", "SELECT p.name FROM {p} WHERE 7 = p.id", {}},
      {"a driving text key shorter than the field", "SELECT s.label FROM {s} WHERE s.code = 'ab'", {"L2"}},
      {"a driving text key longer than the field", "SELECT s.label FROM {s} WHERE s.code = 'abcd'", {}},
      {"a driving two-field key with a further condition",
       "SELECT q.v FROM {q} WHERE q.y = 'b' AND q.x = 1 AND q.v > 10", {"11"}},
      {"an OR of keys is no lookup", "SELECT p.name FROM {p} WHERE p.id = 1 OR p.id = 3",
       {"one", "three"}},
      {"a driving key and a join",
       "SELECT p.name, o.n FROM {p}, o WHERE p.id = 2 AND o.pid = p.id NOJOINOPTIMIZE",
       {"two|2", "two|5"}},
  };
  for (const testing::TSqlRowsCase& c : cases) {
    EXPECT_EQ(RunSorted(Tables(c.sql, "")), c.rows) << c.what;
    EXPECT_EQ(RunSorted(Tables(c.sql, "k")), c.rows) << c.what << " (no key)";
  }
}

TEST_F(SqlKeyLookupTest, RepeatedKeyedSelects) {
  // Each execution reads the row of its own key; NULL and a value that
  // cannot be an integer find none.
  const auto value = [](std::uint8_t type, double v, bool null = false) {
    TParamValue p;
    p.FieldType = type;
    p.IsNull = null;
    p.Value.resize(8);
    if (type == kFieldTypeFloat) {
      PutStoredFloat(p.Value.data(), v);
    } else {
      p.Value.resize(4);
      PutStoredInteger(p.Value.data(), static_cast<std::int32_t>(v));
    }
    return p;
  };
  TQueryStatement statement(&Directory());
  statement.Prepare("SELECT id, name FROM p WHERE id = ?");
  const std::vector<std::pair<TParamValue, TSqlRows>> runs = {
      {value(kFieldTypeInteger, 2), {"2|two"}},
      {value(kFieldTypeInteger, 9), {}},
      {value(kFieldTypeInteger, 0, true), {}},
      {value(kFieldTypeFloat, 1.5), {}},
      {value(kFieldTypeFloat, 3), {"3|three"}},
      {value(kFieldTypeInteger, 1), {"1|one"}}};
  for (const auto& [param, rows] : runs) {
    TDataCursor* result = nullptr;
    statement.Execute(result, {param});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(RowsOf(*result), rows) << rows.size();
  }
}

TEST_F(SqlKeyLookupTest, RepeatedTextKeysFindTheirOwnRowsWhateverCameBefore) {
  // The key values of a prepared lookup are converted into nodes kept from
  // one execution to the next: a longer text before a shorter one, a NULL
  // or a value too long for the field must leave nothing behind for the
  // next key.
  const auto text = [](const std::string& value, bool null = false) {
    TParamValue p;
    p.FieldType = kFieldTypeString;
    p.IsNull = null;
    p.Value.assign(value.begin(), value.end());
    p.Value.push_back(0);
    return p;
  };
  const auto integer = testing::IntegerParam;
  TQueryStatement one(&Directory());
  one.Prepare("SELECT label FROM s WHERE code = ?");
  const std::vector<std::pair<TParamValue, TSqlRows>> one_runs = {
      {text("abc"), {"L1"}},   {text("ab"), {"L2"}},    {text("abcd"), {}}, {text("ab"), {"L2"}},
      {text("", true), {}},    {text("ab"), {"L2"}},    {text("a"), {}},    {text("abc"), {"L1"}},
      {text("ab"), {"L2"}}};
  for (const auto& [param, rows] : one_runs) {
    TDataCursor* result = nullptr;
    one.Execute(result, {param});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(RowsOf(*result), rows) << rows.size();
  }
  TQueryStatement two(&Directory());
  two.Prepare("SELECT v FROM q WHERE y = ? AND x = ?");
  const std::vector<std::pair<std::vector<TParamValue>, TSqlRows>> two_runs = {
      {{text("b"), integer(1)}, {"11"}}, {{text("a"), integer(2)}, {"20"}},
      {{text("abcde"), integer(1)}, {}}, {{text("a"), integer(1)}, {"10"}},
      {{text("b"), integer(2)}, {}},     {{text("b"), integer(1)}, {"11"}}};
  for (const auto& [params, rows] : two_runs) {
    TDataCursor* result = nullptr;
    two.Execute(result, params);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(RowsOf(*result), rows) << rows.size();
  }
}

TEST_F(SqlKeyLookupTest, RepeatedExecutionsReadEveryDrivingRow) {
  // Whichever table drives, the one read through its key in the run
  // before shows all its rows again.
  const auto integer = testing::IntegerParam;
  TQueryStatement statement(&Directory());
  statement.Prepare("SELECT o.n, p.name FROM o JOIN p ON p.id = o.pid WHERE o.n >= ?");
  const std::vector<std::pair<std::int32_t, TSqlRows>> runs = {
      {5, {"5|two"}}, {1, {"1|one", "2|two", "5|two"}}, {2, {"2|two", "5|two"}}, {6, {}},
      {1, {"1|one", "2|two", "5|two"}}};
  for (const auto& [value, rows] : runs) {
    TDataCursor* result = nullptr;
    statement.Execute(result, {integer(value)});
    ASSERT_NE(result, nullptr);
    TSqlRows got = RowsOf(*result);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, rows) << "o.n >= " << value;
  }
}

}  // namespace
}  // namespace kura
