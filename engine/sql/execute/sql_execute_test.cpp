// SELECT through TQueryStatement on real tables: joins and where the
// conditions go, result column names and types, aggregates, and live
// results against result tables in the private folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_values.h"
#include "engine/sql/sql_model.h"
#include "engine/storage/cursor/data_cursor.h"
#include "engine/storage/session/data_session.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/sql/testing/sql_table_fixture.h"
#include "engine/foundation/testing/faulty_files.h"
#include "engine/foundation/testing/raised_code.h"
#include "platform/os/testing/fake_clock.h"

namespace kura {
namespace {

using TSqlRows = testing::TSqlTextRows;

class SqlExecuteTest : public testing::SqlTableTest {
 protected:
  SqlExecuteTest() {
    Run("CREATE TABLE a (k AUTOINC, code INTEGER, name VARCHAR(10));"
        "INSERT INTO a (code, name) VALUES (1, 'x');"
        "INSERT INTO a (code, name) VALUES (2, 'y');"
        "INSERT INTO a (code, name) VALUES (3, 'z');"
        "CREATE TABLE b (code INTEGER, amount INTEGER);"
        "INSERT INTO b VALUES (1, 10); INSERT INTO b VALUES (1, 20);"
        "INSERT INTO b VALUES (2, 30); INSERT INTO b VALUES (4, 40);"
        "CREATE TABLE c (code INTEGER, label VARCHAR(5));"
        "INSERT INTO c VALUES (1, 'p'); INSERT INTO c VALUES (2, 'q');"
        "CREATE TABLE d (s SMALLINT, i INTEGER, f FLOAT, m MONEY, dt DATE, w WORD);"
        "INSERT INTO d VALUES (NULL, NULL, NULL, NULL, NULL, NULL);"
        "INSERT INTO d VALUES (2, 5, 1.5, 2.25, '2024-03-01', 7);"
        "INSERT INTO d VALUES (-1, 7, 2.5, 1, '2023-12-31', 9)");
  }

  // Runs the text; the rows of its last SELECT, sorted, for queries that
  // define no order.
  TSqlRows RunSorted(std::string_view sql) {
    TSqlRows rows = Run(sql);
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  std::vector<std::string> Columns(std::string_view sql) {
    TQueryStatement statement(&Directory());
    statement.Prepare(sql);
    TDataCursor* result = nullptr;
    statement.Execute(result);
    std::vector<std::string> names;
    for (std::uint16_t n = 1; n <= result->GetCursorFieldCount(); ++n) {
      names.push_back(result->GetFieldDesc(n).Name);
    }
    return names;
  }

  std::vector<std::string> PrivateFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(private_dir_)) {
      files.push_back(entry.path().filename().string());
    }
    return files;
  }
};

TEST_F(SqlExecuteTest, JoinsAndWhereConditions) {
  const testing::TSqlRowsCase cases[] = {
      {"cross product", "SELECT a.code, c.label FROM a, c",
       {"1|p", "1|q", "2|p", "2|q", "3|p", "3|q"}},
      {"join written in WHERE", "SELECT a.name, b.amount FROM a, b WHERE a.code = b.code",
       {"x|10", "x|20", "y|30"}},
      {"LEFT OUTER with a WHERE on the right table",
       "SELECT a.name, b.amount FROM a LEFT OUTER JOIN b ON b.code = a.code WHERE b.amount > 15",
       {"x|20", "y|30"}},
      {"LEFT OUTER keeps the unmatched rows",
       "SELECT a.name, b.amount FROM a LEFT JOIN b ON b.code = a.code",
       {"x|10", "x|20", "y|30", "z|null"}},
      {"RIGHT as the swapped LEFT", "SELECT a.name, b.amount FROM a RIGHT JOIN b ON b.code = a.code",
       {"null|40", "x|10", "x|20", "y|30"}},
      {"OR residual over two tables",
       "SELECT a.name, b.amount FROM a, b WHERE a.code = b.code OR b.amount = 40",
       {"x|10", "x|20", "x|40", "y|30", "y|40", "z|40"}},
      {"ON condition moved into the WHERE for INNER",
       "SELECT a.name, b.amount FROM a INNER JOIN b ON b.code = a.code AND b.amount > 15",
       {"x|20", "y|30"}},
      {"ON condition kept with the join for LEFT",
       "SELECT a.name, b.amount FROM a LEFT JOIN b ON b.code = a.code AND b.amount > 15",
       {"x|20", "y|30", "z|null"}},
      {"three tables", "SELECT a.name, b.amount, c.label FROM a JOIN b ON b.code = a.code "
                       "LEFT JOIN c ON c.code = b.code AND c.label = 'q'",
       {"x|10|null", "x|20|null", "y|30|q"}},
      {"auto-increment NULL on an outer miss",
       "SELECT b.amount, a.k FROM b LEFT JOIN a ON a.code = b.code",
       {"10|1", "20|1", "30|2", "40|null"}},
      {"a constant WHERE FALSE gives no row", "SELECT * FROM a WHERE FALSE", {}},
      {"a constant WHERE TRUE keeps every row", "SELECT name FROM a WHERE TRUE", {"x", "y", "z"}},
      {"a parameterless single-table filter", "SELECT name FROM a WHERE code >= 2 AND name <> 'z'",
       {"y"}},
  };
  for (const testing::TSqlRowsCase& c : cases) EXPECT_EQ(RunSorted(c.sql), c.rows) << c.what;
}

TEST_F(SqlExecuteTest, JoinOrderKeepsTheRows) {
  // The optimiser may let the smaller filtered table drive the loop; the
  // rows stay those of the FROM order (NOJOINOPTIMIZE).
  const char* const queries[] = {
      "SELECT a.name, b.amount FROM b, a WHERE a.code = b.code AND a.name = 'x'",
      "SELECT a.name, b.amount FROM b JOIN a ON a.code = b.code WHERE a.code >= 2",
      "SELECT a.name, b.amount, c.label FROM b, a, c WHERE a.code = b.code AND c.code = a.code "
      "AND c.label = 'q'",
      "SELECT a.name, c.label FROM a, c WHERE c.code = a.code OR c.label = 'p'",
  };
  for (const char* sql : queries) {
    EXPECT_EQ(RunSorted(sql), RunSorted(std::string(sql) + " NOJOINOPTIMIZE")) << sql;
  }
  EXPECT_EQ(RunSorted(queries[0]), TSqlRows({"x|10", "x|20"}));
  EXPECT_EQ(RunSorted(queries[2]), TSqlRows({"y|30|q"}));
}

TEST_F(SqlExecuteTest, JoinOrderCountsOnlyWhatAnIndexServes) {
  // The rows come in the order of the driving table. `small` keeps two rows
  // through its key range and drives; the condition on big's unindexed
  // field, which leaves it one row, is no part of the count.
  Run("CREATE TABLE big (n INTEGER, k INTEGER);"
      "INSERT INTO big VALUES (1, 1); INSERT INTO big VALUES (2, 2);"
      "INSERT INTO big VALUES (3, 1); INSERT INTO big VALUES (4, 2);"
      "CREATE TABLE small (id INTEGER, k INTEGER, m VARCHAR(2), PRIMARY KEY (id));"
      "INSERT INTO small VALUES (1, 2, 'a'); INSERT INTO small VALUES (2, 1, 'b')");
  for (int id = 3; id <= 12; ++id) {
    Run("INSERT INTO small VALUES (" + std::to_string(id) + ", 9, 'c')");
  }
  const std::string sql = "SELECT big.n, small.m FROM big, small WHERE big.k = small.k AND small.id <= 2";
  EXPECT_EQ(Run(sql), TSqlRows({"2|a", "4|a", "1|b", "3|b"}));
  EXPECT_EQ(Run(sql + " NOJOINOPTIMIZE"), TSqlRows({"1|b", "2|a", "3|b", "4|a"}));
  EXPECT_EQ(Run(sql + " AND big.n < 2"), TSqlRows({"1|b"}));
  EXPECT_EQ(Run(sql + " AND big.n < 3"), TSqlRows({"2|a", "1|b"}));
}

TEST_F(SqlExecuteTest, RepeatedExecutionsTakeTheirNewValues) {
  // The filters of one execution are replaced, not stacked, by the next.
  const auto integer = testing::IntegerParam;
  struct TRepeatCase {
    const char* sql;
    std::vector<std::pair<std::int32_t, TSqlRows>> runs;
  };
  const TRepeatCase cases[] = {
      {"SELECT amount FROM b WHERE code = ?", {{1, {"10", "20"}}, {2, {"30"}}, {9, {}}, {4, {"40"}}}},
      {"SELECT a.name, b.amount FROM a JOIN b ON b.code = a.code WHERE a.code = ?",
       {{1, {"x|10", "x|20"}}, {3, {}}, {2, {"y|30"}}}},
      {"SELECT COUNT(*) FROM b WHERE code = ?", {{1, {"2"}}, {5, {"0"}}, {4, {"1"}}}},
  };
  for (const TRepeatCase& c : cases) {
    TQueryStatement statement(&Directory());
    statement.Prepare(c.sql);
    for (const auto& [value, rows] : c.runs) {
      TDataCursor* result = nullptr;
      statement.Execute(result, {integer(value)});
      ASSERT_NE(result, nullptr);
      TSqlRows got = RowsOf(*result);
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, rows) << c.sql << " with " << value;
      EXPECT_EQ(statement.RowsAffected, rows.size()) << c.sql << " with " << value;
    }
  }
}

TEST_F(SqlExecuteTest, APreparedSelectSeesNewValuesShapesAndRowsOnEveryExecution) {
  // A prepared SELECT keeps its plan between executions: each one must
  // still read the values bound now (whatever their type, size or NULL)
  // and the rows the table holds now.
  Run("CREATE TABLE p (id INTEGER, v VARCHAR(5), PRIMARY KEY (id));"
      "INSERT INTO p VALUES (1, 'one'); INSERT INTO p VALUES (2, 'two'); INSERT INTO p VALUES (3, 'x')");
  const auto integer = testing::IntegerParam;
  const auto small = testing::SmallIntParam;
  const auto text = testing::TextParam;
  const TParamValue null_integer = testing::NullIntegerParam();
  struct TStep {
    const char* change;  // run before the execution, or nullptr
    std::vector<TParamValue> values;
    TSqlRows rows;
  };
  struct TKeptCase {
    const char* sql;
    std::vector<TStep> steps;
  };
  const TKeptCase cases[] = {
      {"SELECT v FROM p WHERE id = ?",
       {{nullptr, {integer(1)}, {"one"}},
        {"UPDATE p SET v = 'uno' WHERE id = 1", {integer(1)}, {"uno"}},
        {nullptr, {integer(2)}, {"two"}},
        {nullptr, {null_integer}, {}},
        {nullptr, {small(3)}, {"x"}},
        {"DELETE FROM p WHERE id = 3", {small(3)}, {}},
        {"INSERT INTO p VALUES (4, 'four')", {integer(4)}, {"four"}}}},
      {"SELECT id FROM p WHERE v = ?",
       {{nullptr, {text("two")}, {"2"}},
        {nullptr, {text("uno")}, {"1"}},
        {nullptr, {text("four")}, {"4"}},
        {"UPDATE p SET v = 'owt' WHERE id = 2", {text("two")}, {}},
        {nullptr, {text("owt")}, {"2"}}}},
      {"SELECT amount FROM b WHERE code >= ? AND amount < ?",
       {{nullptr, {integer(1), integer(25)}, {"10", "20"}},
        {nullptr, {integer(2), integer(100)}, {"30", "40"}},
        {"INSERT INTO b VALUES (3, 35)", {integer(2), integer(36)}, {"30", "35"}},
        {nullptr, {null_integer, integer(100)}, {}}}},
      {"SELECT COUNT(*) FROM b WHERE code = ?",
       {{nullptr, {integer(1)}, {"2"}},
        {"INSERT INTO b VALUES (1, 5)", {integer(1)}, {"3"}},
        {"DELETE FROM b WHERE code = 1", {integer(1)}, {"0"}}}},
  };
  for (const TKeptCase& c : cases) {
    TQueryStatement statement(&Directory());
    statement.Prepare(c.sql);
    int step = 0;
    for (const TStep& s : c.steps) {
      ++step;
      if (s.change != nullptr) Run(s.change);
      TDataCursor* result = nullptr;
      statement.Execute(result, s.values);
      ASSERT_NE(result, nullptr);
      TSqlRows got = RowsOf(*result);
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, s.rows) << c.sql << ", step " << step;
    }
  }
}
TEST_F(SqlExecuteTest, ConstantPartsWorkedOutOnceGiveTheSameRows) {
  // Parts without a column are worked out when the statement is prepared;
  // the rows must be those of working them out row by row.
  const testing::TSqlRowsCase cases[] = {
      {"arithmetic in WHERE", "SELECT name FROM a WHERE code = 1 + 1", {"y"}},
      {"a cast in WHERE", "SELECT i FROM d WHERE dt = CAST('2024-03-01' AS DATE)", {"5"}},
      // A comparison with NULL reads as a test for blanks, worked out once
      // or not.
      {"a cast to NULL", "SELECT s FROM d WHERE i = CAST(NULL AS INTEGER)", {"null"}},
      {"a range of constants", "SELECT amount FROM b WHERE amount BETWEEN 5 * 3 AND 50 - 15", {"20", "30"}},
      {"a list of constants", "SELECT amount FROM b WHERE amount IN (5 + 5, 8 * 5)", {"10", "40"}},
      {"a constant column", "SELECT code * (2 + 1), UPPER('a' || 'b') FROM c", {"3|AB", "6|AB"}},
      {"a constant part beside a column", "SELECT name FROM a WHERE code + (1 - 1) > 1 * 2", {"z"}},
      {"a join condition", "SELECT a.name FROM a JOIN b ON b.code = a.code AND b.amount > 5 * 5", {"y"}},
      {"a cast of a text that is no number", "SELECT code FROM c WHERE CAST('abc' AS INTEGER) IS NULL",
       {"1", "2"}},
      {"an aggregate with HAVING", "SELECT code, SUM(amount * (1 + 1)) FROM b GROUP BY code "
                                   "HAVING SUM(amount * (1 + 1)) > 50", {"1|60", "2|60", "4|80"}},
  };
  for (const testing::TSqlRowsCase& c : cases) EXPECT_EQ(RunSorted(c.sql), c.rows) << c.what;
}

TEST_F(SqlExecuteTest, OrderByGivesTheRecordSortsOrderWhetherTheRowsFitInMemoryOrNot) {
  // A result that fits in memory is ordered there, a larger one by the
  // table's record sort: both must give the rows in the key order with
  // equal keys in the order the rows were read, NULLs where the record
  // sort puts them, and TOP the first rows of that order.
  const testing::TSqlRowsCase small_cases[] = {
      {"ascending, NULL first", "SELECT i, s FROM d ORDER BY i", {"null|null", "5|2", "7|-1"}},
      {"descending, NULL last", "SELECT i, s FROM d ORDER BY i DESC", {"7|-1", "5|2", "null|null"}},
      {"two keys", "SELECT code, amount FROM b ORDER BY code DESC, amount",
       {"4|40", "2|30", "1|10", "1|20"}},
      {"negative and fractional", "SELECT f, m, s FROM d ORDER BY s", {"null|null|null", "2.5|1|-1", "1.5|2.25|2"}},
      {"dates", "SELECT dt FROM d ORDER BY dt DESC", {"738946", "738885", "null"}},
      {"texts without case", "SELECT name FROM a ORDER BY name DESC NOCASE", {"z", "y", "x"}},
      {"equal keys keep the order read", "SELECT code, amount FROM b ORDER BY code DESC",
       {"4|40", "2|30", "1|10", "1|20"}},
      {"TOP after the order", "SELECT amount FROM b ORDER BY amount DESC TOP 2", {"40", "30"}},
      {"an expression column", "SELECT amount * -1 FROM b ORDER BY 1", {"-40", "-30", "-20", "-10"}},
  };
  for (const auto& c : small_cases) EXPECT_EQ(Run(c.sql), c.rows) << c.what;

  // Rows of about 260 bytes: 320 stay in memory, 20,480 (5 MB) do not.
  Run("CREATE TABLE w (n INTEGER, t VARCHAR(250)); "
      "INSERT INTO w VALUES (3, 'c'); INSERT INTO w VALUES (1, 'a'); INSERT INTO w VALUES (NULL, 'n');"
      "INSERT INTO w VALUES (2, 'b'); INSERT INTO w VALUES (1, 'A')");
  int rows = 5;
  for (const int doublings : {6, 6}) {
    for (int i = 0; i < doublings; ++i) Run("INSERT INTO w SELECT n, t || 'x' FROM w");
    rows <<= doublings;
    // The record sort's order, worked out here: by n descending, NULL
    // last, equal keys as the table holds them.
    TSqlRows expected = TableRows("w");
    const auto key = [](const std::string& row) {
      const std::string n = row.substr(0, row.find('|'));
      return n == "null" ? -1 : std::stoi(n);
    };
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const std::string& x, const std::string& y) { return key(x) > key(y); });
    const TSqlRows got = Run("SELECT n, t FROM w ORDER BY n DESC");
    ASSERT_EQ(got.size(), static_cast<std::size_t>(rows));
    EXPECT_TRUE(got == expected) << rows << " rows";
    const TSqlRows top = Run("SELECT n, t FROM w ORDER BY n DESC TOP 3");
    EXPECT_EQ(top, TSqlRows(expected.begin(), expected.begin() + 3)) << rows << " rows";
  }
}

TEST_F(SqlExecuteTest, CountOfRows) {
  // COUNT(*) alone over one table is the filtered record count; with a
  // condition the filter cannot hold it counts the rows it reads.
  const testing::TSqlRowsCase cases[] = {
      {"whole table", "SELECT COUNT(*) FROM b", {"4"}},
      {"a filter", "SELECT COUNT(*) FROM b WHERE code = 1", {"2"}},
      {"no row passes", "SELECT COUNT(*) FROM b WHERE amount > 100", {"0"}},
      {"a constant FALSE", "SELECT COUNT(*) FROM b WHERE FALSE", {"0"}},
      {"an IN sub-select", "SELECT COUNT(*) FROM b WHERE code IN (SELECT code FROM c)", {"3"}},
      {"with a second column", "SELECT COUNT(*), SUM(amount) FROM b WHERE code < 4", {"3|60"}},
      {"TOP 0 gives no row", "SELECT COUNT(*) FROM b TOP 0", {}},
  };
  for (const testing::TSqlRowsCase& c : cases) EXPECT_EQ(Run(c.sql), c.rows) << c.what;
}

TEST_F(SqlExecuteTest, ASelectGivesBackItsReadLocks) {
  // Another program's change waits for no SELECT that has finished, with or
  // without WITH LOCKS, while its result is still open.
  TDataSession other(false);
  TDataDirectory* other_dir = other.OpenDataDirectory("", Directory().Path());
  for (const char* sql : {"SELECT code FROM b WHERE amount > 15",
                          "SELECT a.name, b.amount FROM a, b WHERE a.code = b.code WITH LOCKS"}) {
    TQueryStatement statement(&Directory());
    statement.Prepare(sql);
    TDataCursor* result = nullptr;
    statement.Execute(result);
    TQueryStatement change(other_dir);
    change.Prepare("UPDATE b SET amount = amount + 1 WHERE code = 4");
    TDataCursor* none = nullptr;
    EXPECT_EQ(RaisedCode([&] { change.Execute(none); }), 0) << sql;
  }
  EXPECT_EQ(RunSorted("SELECT amount FROM b WHERE code = 4"), TSqlRows({"42"}));
  other.CloseDataDirectory(other_dir);
}

TEST_F(SqlExecuteTest, DefaultColumnNames) {
  const std::string alias40 = "AaaaaaaaaaBbbbbbbbbbCcccccccccDddddddddd";
  const struct {
    std::string sql;
    std::vector<std::string> names;
  } cases[] = {
      {"SELECT SUM(amount), COUNT(*) FROM b", {"Sum Of amount", "Count Of *"}},
      {"SELECT code, code FROM b", {"code", "code_1"}},
      {"SELECT b.code, c.code, code FROM b, c", {"code", "code_1", "code_2"}},
      {"SELECT amount * 2, amount + 1 FROM b", {"Expression", "Expression_1"}},
      {"SELECT MAX(amount * 2), MIN(amount) FROM b", {"Max Of Expr", "Min Of amount"}},
      {"SELECT AVG(amount), RUNSUM(amount) FROM b", {"Average Of amount", "Running Sum Of amount"}},
      {"SELECT amount AS " + alias40 + " FROM b", {alias40.substr(10)}},
      {"SELECT amount AS " + alias40 + ", code AS " + alias40 + " FROM b",
       {alias40.substr(10), alias40.substr(12) + "_1"}},
      {"SELECT * FROM c", {"code", "label"}},
      {"SELECT code, amount AS code_1, code FROM b", {"code", "code_1", "code_2"}},
      {"SELECT code AS CODE_1, code, code FROM b", {"CODE_1", "code", "code_2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Columns(c.sql), c.names) << c.sql;
}

// A select list of more than 1024 columns, each "*" counted as the fields
// it stands for, is refused before its columns are checked and named (2,000
// once ran for minutes first, naming each column against all before it);
// 1024 columns of one expression are named one after the other.
TEST_F(SqlExecuteTest, ASelectListPastTheColumnLimitIsRefusedBeforeItsColumnsAreNamed) {
  const auto list = [](const std::string& item, int count) {
    std::string text = item;
    for (int i = 1; i < count; ++i) text += ", " + item;
    return text;
  };
  const std::string refused = "Maximum number of columns (1024) in result set exceeded";
  EXPECT_EQ(RunError("SELECT " + list("code", 1025) + " FROM a"), refused);
  EXPECT_EQ(RunError("SELECT " + list("code + 1", 2000) + " FROM a"), refused);
  // Three fields each: 1026 columns.
  EXPECT_EQ(RunError("SELECT " + list("*", 342) + " FROM a"), refused);
  const std::vector<std::string> names = Columns("SELECT " + list("code + 1", 1024) + " FROM a");
  ASSERT_EQ(names.size(), 1024u);
  EXPECT_EQ(names[0], "Expression");
  EXPECT_EQ(names[1], "Expression_1");
  EXPECT_EQ(names[1023], "Expression_1023");
}

TEST_F(SqlExecuteTest, AggregateResultTypes) {
  TQueryStatement statement(&Directory());
  statement.Prepare(
      "SELECT SUM(s), SUM(i), SUM(f), COUNT(*), MAX(dt), MIN(w), SUM(w), COUNT(i) FROM d");
  TDataCursor* result = nullptr;
  statement.Execute(result);
  const std::uint8_t expected[] = {kFieldTypeInteger, kFieldTypeLargeInt, kFieldTypeFloat,
                                   kFieldTypeInteger, kFieldTypeDate,     kFieldTypeWord,
                                   kFieldTypeInteger, kFieldTypeInteger};
  for (std::uint16_t n = 1; n <= 8; ++n) {
    EXPECT_EQ(result->GetFieldDesc(n).FieldType, expected[n - 1]) << n;
  }
}

TEST_F(SqlExecuteTest, AggregateValues) {
  // The NULL row comes first: MIN and MAX start from the first value.
  EXPECT_EQ(Run("SELECT SUM(s), SUM(i), SUM(f), COUNT(*), COUNT(i), MIN(s), MAX(i), AVG(i) FROM d"),
            TSqlRows({"1|12|4|3|2|-1|7|6"}));
  EXPECT_EQ(Run("SELECT SUM(m), MAX(m) FROM d"), TSqlRows({"3.25|2.25"}));
  EXPECT_EQ(Run("SELECT MIN(dt) FROM d"), Run("SELECT dt FROM d WHERE i = 7"));
  // An empty input gives one row: NULL for SUM, 0 for COUNT(*).
  EXPECT_EQ(Run("SELECT SUM(amount), COUNT(*), MAX(amount), AVG(amount) FROM b WHERE amount > 1000"),
            TSqlRows({"null|0|null|0"}));
  EXPECT_EQ(Run("SELECT COUNT(*) FROM a, c"), TSqlRows({"6"}));
}

TEST_F(SqlExecuteTest, AveragesCountTheirValuesInHiddenFields) {
  Run("CREATE TABLE e (g INTEGER, dt DATE, bc DECIMAL(10, 2), v INTEGER);"
      "INSERT INTO e VALUES (1, '2024-01-01', 1, 1);"
      "INSERT INTO e VALUES (1, '2024-01-04', 2, NULL);"
      "INSERT INTO e VALUES (1, NULL, 4, 4);"
      "INSERT INTO e VALUES (2, NULL, NULL, NULL);"
      "CREATE TABLE days (dt DATE); INSERT INTO days VALUES ('2024-01-03')");
  // Dates round to the nearest day (2.5 days after the first), BCD to the
  // column's scale; NULLs are not counted; a group without values gives 0.
  const std::string day = Run("SELECT dt FROM days").front();
  EXPECT_EQ(Run("SELECT g, AVG(dt), AVG(bc), AVG(v) FROM e GROUP BY g"),
            TSqlRows({"1|" + day + "|2.33|2.5", "2|0|0|0"}));
  EXPECT_EQ(Run("SELECT AVG(v) FROM e WHERE g = 3"), TSqlRows({"0"}));
  EXPECT_EQ(Run("SELECT AVG(v) FROM e ORDER BY 1"), TSqlRows({"2.5"}));
  EXPECT_EQ(Run("SELECT g, AVG(v) FROM e GROUP BY g ORDER BY 2 DESC"), TSqlRows({"1|2.5", "2|0"}));
  // Two groups with the same average but other counts stay two rows.
  Run("INSERT INTO e VALUES (3, NULL, NULL, 2); INSERT INTO e VALUES (3, NULL, NULL, 4);"
      "INSERT INTO e VALUES (4, NULL, NULL, 3)");
  EXPECT_EQ(Run("SELECT DISTINCT g, AVG(v) FROM e WHERE g >= 3 GROUP BY g"), TSqlRows({"3|3", "4|3"}));

  TQueryStatement statement(&Directory());
  statement.Prepare("SELECT g, AVG(v), SUM(v), AVG(bc) FROM e GROUP BY g");
  TDataCursor* result = nullptr;
  statement.Execute(result);
  // The counts ride in the result table after the visible fields and are
  // never listed.
  EXPECT_EQ(result->GetCursorFieldCount(), 4);
  ASSERT_EQ(result->GetFieldCount(), 6);
  EXPECT_EQ(result->GetTableFieldDesc(5).Name, "Sys__Avg__Count5");
  EXPECT_EQ(result->GetTableFieldDesc(6).Name, "Sys__Avg__Count6");
  EXPECT_EQ(result->GetTableFieldDesc(5).FieldType, kFieldTypeInteger);
  std::vector<std::string> counts;
  std::vector<std::uint8_t> record(result->GetRecordBufferSize());
  result->SetToBegin();
  while (result->GetNextRecord(record.data()) == 0) {
    std::int32_t avg_count = 0;
    std::int32_t bc_count = 0;
    bool is_null = false;
    result->GetTableField(5, record.data(), is_null, &avg_count);
    result->GetTableField(6, record.data(), is_null, &bc_count);
    counts.push_back(std::to_string(avg_count) + "|" + std::to_string(bc_count));
  }
  EXPECT_EQ(counts, std::vector<std::string>({"2|3", "0|0", "2|0", "1|0"}));
  EXPECT_EQ(Columns("SELECT AVG(v) AS a, AVG(v) FROM e"),
            std::vector<std::string>({"a", "Average Of v"}));
  // A lasting INTO table carries no count fields.
  Run("SELECT g, AVG(v) INTO kept FROM e GROUP BY g");
  EXPECT_EQ(TableColumns("kept"), std::vector<std::string>({"g", "Average Of v"}));
}

TEST_F(SqlExecuteTest, LiveResultAgainstResultTable) {
  {
    TQueryStatement statement(&Directory());
    statement.RequestLive = true;
    statement.Prepare("SELECT * FROM b WHERE amount > 15");
    TDataCursor* result = nullptr;
    statement.Execute(result);
    EXPECT_TRUE(statement.LiveResult);
    EXPECT_EQ(result, statement.MasterQuery->FirstSourceTable()->Cursor.get());
    EXPECT_EQ(RowsOf(*result), TSqlRows({"1|20", "2|30", "4|40"}));
    EXPECT_TRUE(PrivateFiles().empty());
  }
  {
    TQueryStatement statement(&Directory());
    statement.Prepare("SELECT * FROM b WHERE amount > 15");
    TDataCursor* result = nullptr;
    statement.Execute(result);
    EXPECT_FALSE(statement.LiveResult);
    EXPECT_NE(result, statement.MasterQuery->FirstSourceTable()->Cursor.get());
    EXPECT_EQ(RowsOf(*result), TSqlRows({"1|20", "2|30", "4|40"}));
    EXPECT_FALSE(PrivateFiles().empty());
    // A second execution empties the result table and fills it again.
    statement.Execute(result);
    EXPECT_EQ(RowsOf(*result).size(), 3u);
  }
  // Closing the statement removes its result table.
  EXPECT_TRUE(PrivateFiles().empty());
}

TEST_F(SqlExecuteTest, LiveResultListsTheSelectedColumns) {
  Run("CREATE TABLE r (id INTEGER, name VARCHAR(10), amount INTEGER, PRIMARY KEY (id));"
      "INSERT INTO r VALUES (1, 'x', 10); INSERT INTO r VALUES (2, 'y', 3);"
      "INSERT INTO r VALUES (3, 'z', 7)");
  TQueryStatement statement(&Directory());
  statement.RequestLive = true;
  statement.Prepare("SELECT name AS label, amount * 2, UPPER(name), id, name FROM r WHERE amount > 5");
  TDataCursor* result = nullptr;
  statement.Execute(result);
  ASSERT_TRUE(statement.LiveResult);
  EXPECT_EQ(result, statement.MasterQuery->FirstSourceTable()->Cursor.get());
  struct TLiveField {
    const char* name;
    std::uint8_t type;
    std::uint8_t size;
    bool computed;
    const char* origin;
    std::uint16_t source;
  };
  const TLiveField expected[] = {
      {"label", kFieldTypeString, 10, false, "r.name", 2},
      {"Expression", kFieldTypeInteger, 0, true, "", 0},
      {"Expression_1", kFieldTypeString, 10, true, "", 0},
      {"id", kFieldTypeInteger, 0, false, "r.id", 1},
      {"name", kFieldTypeString, 10, false, "r.name", 2},
  };
  ASSERT_EQ(result->GetCursorFieldCount(), std::size(expected));
  for (std::uint16_t n = 1; n <= std::size(expected); ++n) {
    const TLiveField& e = expected[n - 1];
    const TFieldDescriptor desc = result->GetFieldDesc(n);
    EXPECT_EQ(desc.Name, e.name) << n;
    EXPECT_EQ(desc.FieldType, e.type) << n;
    EXPECT_EQ(desc.Size, e.size) << n;
    EXPECT_EQ(desc.Calculated != 0, e.computed) << n;
    if (!e.computed) {
      EXPECT_EQ(desc.Origin, e.origin) << n;
      EXPECT_EQ(desc.SourceField, e.source) << n;
    }
  }
  // The WHERE filter still reads the table's fields; the expressions are
  // computed per record.
  EXPECT_EQ(RowsOf(*result), TSqlRows({"x|20|X|1|x", "z|14|Z|3|z"}));
  // An edit through a plain column changes the table; the expression
  // follows it.
  std::vector<std::uint8_t> record(result->GetRecordBufferSize());
  result->SetToBegin();
  ASSERT_EQ(result->GetNextRecord(record.data()), 0);
  result->GetCurRecord(record.data(), true);
  const std::string text = "w";
  result->PutField(5, record.data(), text.c_str());
  result->ModifyRecord(record.data(), {.ReleaseLock = true});
  EXPECT_EQ(RowsOf(*result), TSqlRows({"w|20|W|1|w", "z|14|Z|3|z"}));
  EXPECT_EQ(Run("SELECT name FROM r WHERE id = 1"), TSqlRows({"w"}));
  // A BLOB-valued expression keeps a query from being live.
  Run("CREATE TABLE notes (id INTEGER, body MEMO)");
  TQueryStatement blob(&Directory());
  blob.RequestLive = true;
  blob.Prepare("SELECT id, body || 'x' FROM notes");
  blob.Execute(result);
  EXPECT_FALSE(blob.LiveResult);
}

TEST_F(SqlExecuteTest, LiveResultOrderedByAnIndex) {
  Run("CREATE TABLE p (id INTEGER, v VARCHAR(5), PRIMARY KEY (id));"
      "INSERT INTO p VALUES (3, 'c'); INSERT INTO p VALUES (1, 'a'); INSERT INTO p VALUES (2, 'b')");
  struct TOrderCase {
    const char* sql;
    bool live;
    TSqlRows rows;
  };
  const TOrderCase cases[] = {
      {"SELECT * FROM p ORDER BY id", true, {"1|a", "2|b", "3|c"}},
      {"SELECT * FROM p WHERE id >= 2 ORDER BY id", true, {"2|b", "3|c"}},
      {"SELECT * FROM p ORDER BY id DESC", false, {"3|c", "2|b", "1|a"}},
      {"SELECT * FROM p ORDER BY v", false, {"1|a", "2|b", "3|c"}},
  };
  for (const TOrderCase& c : cases) {
    TQueryStatement statement(&Directory());
    statement.RequestLive = true;
    statement.Prepare(c.sql);
    TDataCursor* result = nullptr;
    statement.Execute(result);
    EXPECT_EQ(statement.LiveResult, c.live) << c.sql;
    EXPECT_EQ(result == statement.MasterQuery->FirstSourceTable()->Cursor.get(), c.live) << c.sql;
    EXPECT_EQ(RowsOf(*result), c.rows) << c.sql;
  }
}

TEST_F(SqlExecuteTest, RowCountsOfAMultiStatementText) {
  TQueryStatement statement(&Directory());
  statement.Prepare(
      "INSERT INTO c VALUES (7, 'r'); START TRANSACTION; INSERT INTO c VALUES (8, 's');"
      "INSERT INTO c VALUES (9, 't'); ROLLBACK; INSERT INTO c VALUES (10, 'u')");
  TDataCursor* result = nullptr;
  statement.Execute(result);
  EXPECT_EQ(statement.RowsAffected, 2u);
  EXPECT_EQ(RunSorted("SELECT code FROM c"), TSqlRows({"1", "10", "2", "7"}));
}

// Every read of its tick count moves it on by a fixed step.
class SteppingClock : public platform::testing::FakeClock {
 public:
  SteppingClock(std::uint32_t first, std::uint32_t step) : next_(first), step_(step) {}
  std::uint32_t TickCount() override {
    const std::uint32_t now = next_;
    next_ += step_;
    return now;
  }

 private:
  std::uint32_t next_;
  std::uint32_t step_;
};

TEST_F(SqlExecuteTest, ExecutionTimeIsTheDifferenceOfTwoTickCounts) {
  struct Case {
    const char* Name;
    std::uint32_t FirstTick;
    double Seconds;
  };
  const Case cases[] = {
      {"ticks apart", 1000, 0.25},
      {"the tick count wrapped", 0xFFFFFF9Cu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TQueryStatement statement(&Directory());
    statement.Prepare("SELECT code FROM c");
    SteppingClock clock(c.FirstTick, 250);
    platform::Clock* previous = platform::SetClock(&clock);
    TDataCursor* result = nullptr;
    statement.Execute(result);
    platform::SetClock(previous);
    EXPECT_DOUBLE_EQ(statement.ExecutionTime, c.Seconds);
  }
}

TEST_F(SqlExecuteTest, ParametersOfEveryStatementAreBound) {
  TQueryStatement statement(&Directory());
  statement.Prepare("INSERT INTO c VALUES (?, 'v'); SELECT label FROM c WHERE code = ?");
  const auto integer = testing::IntegerParam;
  TDataCursor* result = nullptr;
  statement.Execute(result, {integer(11), integer(11)});
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(RowsOf(*result), TSqlRows({"v"}));
}

TEST_F(SqlExecuteTest, ErrorsOfTheStatement) {
  const char* texts[] = {
      "SELECT nosuch FROM a",
      "SELECT a.code FROM a, c WHERE a.code = x.code",
      "SELECT NULL FROM a",
      "SELECT code FROM c;;",
      "COMMIT",
      "ROLLBACK",
      "START TRANSACTION; START TRANSACTION",
  };
  for (const char* text : texts) {
    EXPECT_EQ(RaisedCode([&] { Run(text); }), KURA_SQLPARSE) << text;
  }
}


TEST_F(SqlExecuteTest, GroupingOrderingUnionAndSubSelects) {
  const struct {
    const char* what;
    const char* sql;
    TSqlRows rows;  // in the result's order
  } cases[] = {
      {"RUNSUM goes on across the groups",
       "SELECT code, SUM(amount), RUNSUM(amount) FROM b GROUP BY code",
       {"1|30|30", "2|30|60", "4|40|100"}},
      {"HAVING on a selected aggregate",
       "SELECT code, MIN(amount) FROM b GROUP BY code HAVING MIN(amount) > 15", {"2|30", "4|40"}},
      {"HAVING on a group column", "SELECT code, MAX(amount) FROM b GROUP BY code HAVING code >= 2",
       {"2|30", "4|40"}},
      {"GROUP BY a position", "SELECT code, COUNT(*) FROM b GROUP BY 1", {"1|2", "2|1", "4|1"}},
      {"a group dropped by HAVING still adds to RUNSUM",
       "SELECT code, SUM(amount), RUNSUM(amount) FROM b GROUP BY code HAVING SUM(amount) > 30", {"4|40|100"}},
      {"groups ordered by an aggregate, TOP after the order",
       "SELECT code, SUM(amount) FROM b GROUP BY code ORDER BY 2 DESC, 1 DESC TOP 2", {"4|40", "2|30"}},
      {"TOP counts the groups kept",
       "SELECT code, COUNT(*), SUM(amount) FROM b GROUP BY code HAVING SUM(amount) > 30 TOP 1", {"4|1|40"}},
      {"a group of NULL; AVG and COUNT skip NULLs, an AVG without values is 0",
       "SELECT w, AVG(f), COUNT(i), COUNT(*), MAX(s) FROM d GROUP BY w",
       {"null|0|0|1|null", "7|1.5|1|1|2", "9|2.5|1|1|-1"}},
      {"GROUP BY two columns of a join",
       "SELECT c.label, b.code, SUM(b.amount) FROM b, c WHERE c.code = b.code GROUP BY c.label, b.code",
       {"p|1|30", "q|2|30"}},
      {"TOP 3 with ORDER BY DESC", "SELECT amount FROM b ORDER BY amount DESC TOP 3",
       {"40", "30", "20"}},
      {"ORDER BY a name and a position", "SELECT name, code FROM a ORDER BY 2 DESC, name",
       {"z|3", "y|2", "x|1"}},
      {"DISTINCT", "SELECT DISTINCT code FROM b ORDER BY code", {"1", "2", "4"}},
      {"UNION removes duplicates",
       "SELECT code FROM b UNION SELECT code FROM c ORDER BY 1", {"1", "2", "4"}},
      {"UNION ALL keeps them",
       "SELECT code FROM b UNION ALL SELECT code FROM c ORDER BY 1",
       {"1", "1", "1", "2", "2", "4"}},
      {"A UNION (B UNION ALL C) removes every duplicate",
       "SELECT code FROM b UNION SELECT code FROM c UNION ALL SELECT code FROM c", {"1", "2", "4"}},
      {"A UNION ALL (B UNION C) keeps A's",
       "SELECT code FROM c UNION ALL SELECT code FROM b UNION SELECT code FROM c ORDER BY 1",
       {"1", "1", "2", "2", "4"}},
      {"a part with GROUP BY",
       "SELECT code, COUNT(*) FROM b GROUP BY code UNION SELECT code, code FROM c ORDER BY 1, 2",
       {"1|1", "1|2", "2|1", "2|2", "4|1"}},
      {"IN sub-select", "SELECT name FROM a WHERE code IN (SELECT code FROM b WHERE amount > 15) ORDER BY name",
       {"x", "y"}},
      {"NOT IN sub-select", "SELECT name FROM a WHERE code NOT IN (SELECT code FROM c)", {"z"}},
      {"NULL first, then ascending", "SELECT i FROM d ORDER BY i", {"null", "5", "7"}},
      {"NULL last when descending", "SELECT s FROM d ORDER BY s DESC", {"2", "-1", "null"}},
      {"a second key breaks the ties", "SELECT code, amount FROM b ORDER BY code DESC, amount DESC",
       {"4|40", "2|30", "1|20", "1|10"}},
      {"DISTINCT over two columns comes in their order",
       "SELECT DISTINCT b.code, c.label FROM b, c WHERE c.code = b.code", {"1|p", "2|q"}},
      {"DISTINCT with another order sorts again", "SELECT DISTINCT code FROM b ORDER BY code DESC",
       {"4", "2", "1"}},
      {"DISTINCT with TOP keeps the first rows", "SELECT DISTINCT code FROM b TOP 2", {"1", "2"}},
      {"DISTINCT ordered by another column with TOP",
       "SELECT DISTINCT code, amount FROM b ORDER BY amount DESC TOP 2", {"4|40", "2|30"}},
      {"ORDER BY a column of the joined table",
       "SELECT a.name, b.amount FROM a JOIN b ON b.code = a.code ORDER BY b.amount DESC",
       {"y|30", "x|20", "x|10"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.sql), c.rows) << c.what;
}

TEST_F(SqlExecuteTest, OrderByAndDistinctItemsThatCannotBeSorted) {
  Run("CREATE TABLE m (code INTEGER, note MEMO)");
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"SELECT code, note FROM m ORDER BY 2", "Invalid column number '2' specified in ORDER BY clause"},
      {"SELECT code FROM m ORDER BY 3", "Invalid column number '3' specified in ORDER BY clause"},
      {"SELECT code, COUNT(*) AS n FROM m GROUP BY code ORDER BY n",
       "Invalid column name 'n' or table correlation name '' specified in ORDER BY clause"},
      {"SELECT m.code FROM m ORDER BY x.code",
       "Invalid column name 'code' or table correlation name 'x' specified in ORDER BY clause"},
      {"SELECT DISTINCT code, note FROM m", "Invalid BLOB column 'note' specified in DISTINCT clause"},
      // HAVING reads its aggregates from the result columns.
      {"SELECT code FROM m GROUP BY code HAVING MIN(code) > 1",
       "Expression in HAVING clause not found in source columns"},
      {"SELECT code, SUM(code) FROM m GROUP BY code HAVING COUNT(code) > 1",
       "Expression in HAVING clause not found in source columns"},
      // Groups and HAVING are made of what the select list shows.
      {"SELECT SUM(code) FROM m GROUP BY code",
       "Invalid column name 'code' or table correlation name '' specified in GROUP BY clause"},
      {"SELECT m.code, COUNT(*) FROM m GROUP BY x.code",
       "Invalid column name 'code' or table correlation name 'x' specified in GROUP BY clause"},
      {"SELECT code, COUNT(*) FROM m GROUP BY code HAVING note > 'a'",
       "Invalid column name 'note' or table correlation name '' specified in HAVING clause"},
  };
  for (const auto& c : cases) EXPECT_EQ(RunError(c.sql), c.message) << c.sql;
  // By its number an aggregate column orders the groups.
  EXPECT_EQ(Run("SELECT code, COUNT(*) FROM b GROUP BY code ORDER BY 2 DESC, 1"),
            TSqlRows({"1|2", "2|1", "4|1"}));
}

TEST_F(SqlExecuteTest, UnionPartsMustMatchTheMaster) {
  EXPECT_EQ(RunError("SELECT code, amount FROM b UNION SELECT code FROM c"),
            "The number of columns  in the UNION query must match the  number of columns in the master query");
  EXPECT_EQ(RunError("SELECT code FROM b UNION ALL SELECT label FROM c"),
            "Type mismatch between column expression 'label' in the UNION ALL query and column "
            "expression 'code' in the master query");
}

TEST_F(SqlExecuteTest, GroupsOfAResultLargerThanTheRecordCache) {
  // More groups than are folded as the rows come, and more records than
  // the record cache holds: the sort folds the early groups' records with
  // the rows of the others through run files. Every group is checked
  // against sums worked out here.
  Run("CREATE TABLE big (g INTEGER, v INTEGER, t VARCHAR(20))");
  TQueryStatement insert(&Directory());
  insert.Prepare("INSERT INTO big VALUES (?, ?, ?)");
  constexpr int kRows = 9000;
  constexpr int kGroups = 4801;
  std::vector<long long> sums(kGroups);
  std::vector<int> counts(kGroups);
  const auto integer = testing::IntegerParam;
  TParamValue text;
  text.FieldType = kFieldTypeString;
  text.IsNull = false;
  text.Value.assign(20, 'w');
  text.Value.push_back(0);
  Directory().StartTransaction();
  for (int n = 0; n < kRows; ++n) {
    const int group = (n * 37) % kGroups;
    sums[group] += n;
    ++counts[group];
    TDataCursor* none = nullptr;
    insert.Execute(none, {integer(group), integer(n), text});
  }
  Directory().Commit();
  TSqlRows expected;
  for (int group = 0; group < kGroups; ++group) {
    if (counts[group] < 2) continue;
    expected.push_back(std::to_string(group) + "|" + std::to_string(sums[group]) + "|" +
                       std::to_string(counts[group]) + "|" + std::to_string(counts[group]));
  }
  // A record cache of 64 records: the sort cuts runs of 64 and merges them.
  TDataSession& session = Session();
  session.SetBufferLimits(4096, 64, session.IndexBufferSize(), session.BlobBufferSize(),
                          session.BlobBufferCount());
  EXPECT_EQ(Run("SELECT g, SUM(v), COUNT(*), COUNT(t) FROM big GROUP BY g HAVING COUNT(t) > 1"), expected);
}

TEST_F(SqlExecuteTest, InsertChecksItsValues) {
  Run("CREATE TABLE f (n INTEGER NOT NULL, s VARCHAR(4) DEFAULT 'dflt', m MEMO)");
  Run("INSERT INTO f (n) VALUES (1)");
  EXPECT_EQ(Run("SELECT n, s FROM f"), TSqlRows({"1|dflt"}));
  const char* refused[] = {
      "INSERT INTO f (s) VALUES ('x')",        // the required n is missing
      "INSERT INTO f (n) VALUES ('one')",      // not a number
      "INSERT INTO f (n, s) VALUES (2, 'toolong')",
      "INSERT INTO f (n, nosuch) VALUES (2, 1)",
      "INSERT INTO f (n) VALUES (2, 3)",
  };
  for (const char* sql : refused) EXPECT_NE(RaisedCode([&] { Run(sql); }), 0) << sql;
  EXPECT_EQ(Run("SELECT COUNT(*) FROM f"), TSqlRows({"1"}));
}

TEST_F(SqlExecuteTest, UpdateAndDelete) {
  Run("CREATE TABLE g (n INTEGER, s VARCHAR(6), m MEMO)");
  Run("INSERT INTO g (n, s) VALUES (1, 'a'); INSERT INTO g (n, s) VALUES (2, 'b')");
  Run("UPDATE g SET m = NULL, s = s + '!' WHERE n = 2");
  EXPECT_EQ(RunSorted("SELECT n, s FROM g"), TSqlRows({"1|a", "2|b!"}));
  Run("UPDATE g SET s = 'c' FROM g, c WHERE c.code = g.n AND c.label = 'p'");
  EXPECT_EQ(RunSorted("SELECT n, s FROM g"), TSqlRows({"1|c", "2|b!"}));
  Run("DELETE FROM g WHERE n = 1");
  EXPECT_EQ(Run("SELECT n FROM g"), TSqlRows({"2"}));
  // A table with deleted rows takes new ones, in the text that deleted them
  // and in a later one.
  Run("DELETE FROM g; INSERT INTO g (n, s) VALUES (3, 'd')");
  Run("INSERT INTO g (n, s) VALUES (4, 'e')");
  EXPECT_EQ(RunSorted("SELECT n, s FROM g"), TSqlRows({"3|d", "4|e"}));
}

// The target's field of the same number must not be written in place of a
// joined table's column.
TEST_F(SqlExecuteTest, UpdateOfAJoinedTableColumnIsRefused) {
  EXPECT_EQ(RaisedCode([&] { Run("UPDATE b SET c.label = 'w' FROM b, c WHERE c.code = b.code"); }),
            KURA_SQLPARSE);
  EXPECT_EQ(RunSorted("SELECT * FROM b"), TSqlRows({"1|10", "1|20", "2|30", "4|40"}));
  EXPECT_EQ(RunSorted("SELECT * FROM c"), TSqlRows({"1|p", "2|q"}));
}

// A double-quoted name is the column of that name where the tables in scope
// have one, and a text otherwise; a single-quoted text is always a text.
TEST_F(SqlExecuteTest, DoubleQuotedNamesOfColumns) {
  const testing::TSqlRowsCase cases[] = {
      {"selected column", "SELECT \"name\" FROM a WHERE code = 2", {"y"}},
      {"in WHERE", "SELECT code FROM a WHERE \"name\" = 'z'", {"3"}},
      {"IS NULL", "SELECT i FROM d WHERE \"s\" IS NULL", {"null"}},
      {"IS NOT NULL", "SELECT i FROM d WHERE \"s\" IS NOT NULL ORDER BY i", {"5", "7"}},
      {"aggregate argument", "SELECT SUM(\"amount\") FROM b", {"100"}},
      {"in an expression", "SELECT \"amount\" * 2 FROM b WHERE code = 2", {"60"}},
      {"no such column", "SELECT \"nothing\" FROM a WHERE code = 1", {"nothing"}},
      {"single quotes", "SELECT 'name' FROM a WHERE code = 1", {"name"}},
      {"qualified", "SELECT a.\"name\" FROM a WHERE code = 1", {"x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Run(c.sql), c.rows) << c.what;
  EXPECT_EQ(Columns("SELECT \"name\", \"nothing\", SUM(\"code\") FROM a GROUP BY 1, 2"),
            (std::vector<std::string>{"name", "Expression", "Sum Of code"}));
}

// The deepest nesting the parser allows runs, and a UNION chain gives each
// part's rows once: A UNION ALL B ... keeps them as they are, a plain UNION
// removes the duplicates of everything after it.
TEST_F(SqlExecuteTest, DeepSubSelectsAndLongUnionChains) {
  std::string nested = "SELECT code FROM a WHERE code > 1";
  for (int i = 0; i < 63; ++i) nested = "SELECT code FROM a WHERE code IN (" + nested + ")";
  EXPECT_EQ(RunSorted(nested), TSqlRows({"2", "3"}));

  const auto chain = [](int parts, int first_plain) {
    std::string sql = "SELECT code FROM a";
    for (int i = 1; i < parts; ++i) sql += i == first_plain ? " UNION SELECT code FROM a" : " UNION ALL SELECT code FROM a";
    return sql;
  };
  const struct {
    int parts;
    int first_plain;  // the place of the one plain UNION, 0 for none
    std::size_t rows;
  } cases[] = {{20, 0, 60}, {20, 1, 3}, {20, 7, 21}, {20, 19, 57}};
  for (const auto& c : cases) {
    const TSqlRows rows = Run(chain(c.parts, c.first_plain));
    EXPECT_EQ(rows.size(), c.rows) << c.first_plain;
    // The first parts' rows come first, in their order.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(TSqlRows(rows.begin(), rows.begin() + 3), TSqlRows({"1", "2", "3"}));
  }
}

class SqlCommitIntervalTest : public SqlExecuteTest {
 protected:
  SqlCommitIntervalTest() {
    Run("CREATE TABLE e (n INTEGER, s VARCHAR(4))");
    for (const char* row : {"(1, 'a')", "(2, 'b')", "(3, 'ccc')", "(4, 'd')", "(5, 'e')"}) {
      Run(std::string("INSERT INTO e VALUES ") + row);
    }
  }
};

TEST_F(SqlCommitIntervalTest, CommitsEveryIntervalSeenFromASecondSession) {
  TDataSession other(false);
  TDataDirectory* other_dir = other.OpenDataDirectory("", Directory().Path());
  std::vector<std::string> seen;
  TQueryStatement statement(&Directory());
  statement.SetProgressHandler([&](std::uint16_t, bool&) {
    TQueryStatement look(other_dir);
    look.Prepare("SELECT COUNT(*) FROM e WHERE n >= 100");
    TDataCursor* result = nullptr;
    look.Execute(result);
    seen.push_back(RowsOf(*result).front());
  });
  statement.Prepare("UPDATE e SET n = n + 100 COMMIT INTERVAL 2");
  TDataCursor* result = nullptr;
  statement.Execute(result);
  // Another session sees the rows of each finished interval only.
  EXPECT_EQ(seen, std::vector<std::string>({"0", "2", "2", "4", "4"}));
  EXPECT_EQ(statement.RowsAffected, 5u);
  other.CloseDataDirectory(other_dir);
}

TEST_F(SqlCommitIntervalTest, CancelKeepsTheRowsDone) {
  TQueryStatement statement(&Directory());
  int rows = 0;
  statement.SetProgressHandler([&](std::uint16_t, bool& stop) { stop = ++rows == 3; });
  statement.Prepare("UPDATE e SET n = n + 100 COMMIT INTERVAL 2");
  TDataCursor* result = nullptr;
  statement.Execute(result);
  EXPECT_EQ(Run("SELECT n FROM e"), TSqlRows({"101", "102", "103", "4", "5"}));
}

// A row that fails after an interval's commit: what that commit wrote stays,
// what came after it is rolled back, and the target is free again, for this
// session (dropped and made anew) and for another one.
TEST_F(SqlCommitIntervalTest, AFailureAfterAnIntervalsCommitRollsBackToItAndFreesTheTable) {
  Run("CREATE TABLE src (n INTEGER, s VARCHAR(4))");
  Run("INSERT INTO src VALUES (1, 'a'); INSERT INTO src VALUES (2, 'b'); INSERT INTO src VALUES (3, 'c')");
  Run("INSERT INTO src VALUES (4, 'dddd'); INSERT INTO src VALUES (5, 'e')");
  for (const char* sql : {"INSERT INTO g SELECT s FROM src COMMIT INTERVAL 2",
                          "INSERT INTO g SELECT s FROM src WHERE n > 0 COMMIT INTERVAL 2"}) {
    SCOPED_TRACE(sql);
    Run("CREATE TABLE g (s VARCHAR(2))");
    {
      TQueryStatement statement(&Directory());
      statement.Prepare(sql);
      TDataCursor* result = nullptr;
      EXPECT_THROW(statement.Execute(result), EKuraEngineError);
    }
    EXPECT_EQ(Run("SELECT s FROM g"), TSqlRows({"a", "b"}));
    TDataSession other(false);
    TDataDirectory* other_dir = other.OpenDataDirectory("", Directory().Path());
    {
      TQueryStatement look(other_dir);
      look.Prepare("SELECT COUNT(*) FROM g");
      TDataCursor* result = nullptr;
      look.Execute(result);
      EXPECT_EQ(RowsOf(*result), TSqlRows({"2"}));
    }
    other.CloseDataDirectory(other_dir);
    EXPECT_NO_THROW(Run("DROP TABLE g"));
  }
  Run("CREATE TABLE g (s VARCHAR(2))");
  Run("DROP TABLE g");
}

TEST_F(SqlCommitIntervalTest, FailureRollsBackToTheLastInterval) {
  EXPECT_NE(RaisedCode([&] { Run("UPDATE e SET s = s + 'xx' COMMIT INTERVAL 2"); }), 0);
  EXPECT_EQ(Run("SELECT s FROM e"), TSqlRows({"axx", "bxx", "ccc", "d", "e"}));
}

// INSERT ... SELECT of a plain copy hands each row of its source to the
// target as it is read; with a progress handler the rows are gathered
// first. Both must leave the same rows, and the same rows after a failure
// half-way, and the commits between rows must not move the source's walk.
TEST_F(SqlCommitIntervalTest, InsertSelectLeavesTheSameRowsReadAsTheyComeOrGatheredFirst) {
  // The source grows past the 8,192 records the cache holds, so that the
  // statement's own commits fall between its rows: e copied into itself,
  // which must read only the rows it had.
  for (int i = 0; i < 11; ++i) Run("INSERT INTO e SELECT * FROM e");
  EXPECT_EQ(Run("SELECT COUNT(*), SUM(n) FROM e"), TSqlRows({"10240|30720"}));
  struct TCopyCase {
    const char* what;
    const char* target;
    const char* sql;
    const char* check;
  };
  const TCopyCase cases[] = {
      {"a copy", "CREATE TABLE T (n INTEGER, s VARCHAR(4))", "INSERT INTO T SELECT * FROM e",
       "SELECT COUNT(*), SUM(n), SUM(LENGTH(s)) FROM T"},
      {"a copy under a short interval", "CREATE TABLE T (n INTEGER, s VARCHAR(4))",
       "INSERT INTO T SELECT n, s FROM e COMMIT INTERVAL 7", "SELECT COUNT(*), SUM(n), SUM(LENGTH(s)) FROM T"},
      {"converted columns", "CREATE TABLE T (k AUTOINC, s VARCHAR(6), n SMALLINT, x FLOAT)",
       "INSERT INTO T (n, s, x) SELECT n, s, n FROM e", "SELECT COUNT(*), SUM(k), SUM(n), SUM(x), SUM(LENGTH(s)) FROM T"},
      {"a value too long half-way", "CREATE TABLE T (s VARCHAR(2))",
       "INSERT INTO T SELECT s FROM e COMMIT INTERVAL 2", "SELECT s FROM T"},
  };
  int tables = 0;
  for (const TCopyCase& c : cases) {
    std::vector<TSqlRows> seen;
    std::vector<std::string> errors;
    for (const bool gathered : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (gathered ? ", gathered" : ", read as they come"));
      // Each run its own target: T stands for it.
      const std::string target = "f" + std::to_string(++tables);
      const auto named = [&](std::string text) {
        for (std::size_t at = text.find(" T"); at != std::string::npos; at = text.find(" T", at + 1)) {
          if (at + 2 == text.size() || text[at + 2] == ' ') text.replace(at + 1, 1, target);
        }
        return text;
      };
      Run(named(c.target));
      std::string error;
      {
        TQueryStatement statement(&Directory());
        if (gathered) statement.SetProgressHandler([](std::uint16_t, bool&) {});
        statement.Prepare(named(c.sql));
        TDataCursor* result = nullptr;
        try {
          statement.Execute(result);
        } catch (const EKuraEngineError& e) {
          error = e.what();
        }
      }
      errors.push_back(error);
      seen.push_back(Run(named(c.check)));
    }
    EXPECT_EQ(seen[0], seen[1]) << c.what;
    EXPECT_EQ(errors[0], errors[1]) << c.what;
    EXPECT_FALSE(seen[0].empty()) << c.what;
  }
}

// A plain copy writes each stored value of its source straight into the
// target: every type, NULLs, blanks, the target's letter case and a text
// that fills its field to the last byte (a record not written by this
// engine) must come out as the gathered road, which writes the result
// record between them, leaves them.
TEST_F(SqlCommitIntervalTest, InsertSelectWritesEachStoredValueAsTheResultWouldHandIt) {
  struct TStoredCase {
    const char* what;
    const char* source;
    const char* rows;
    const char* target;
    const char* filled;  // a text field given its bytes raw, no end in them
    TSqlRows expected;   // none: the source's rows
  };
  const TStoredCase cases[] = {
      {"every plain type",
       "(n INTEGER, sm SMALLINT, big LARGEINT, f FLOAT, m MONEY, dt DATE, t TIME, ts TIMESTAMP, b BOOLEAN, "
       "w WORD, s VARCHAR(12))",
       "INSERT INTO S VALUES (1, -2, 9000000000, 1.5, 2.25, '2024-03-01', '10:20:30', '2024-03-01 10:20:30', "
       "TRUE, 7, 'ab  ');"
       "INSERT INTO S VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
       "INSERT INTO S VALUES (3, 0, 0, 0, 0, '1900-01-01', '00:00:00', '1900-01-01 00:00:00', FALSE, 0, '');"
       "INSERT INTO S VALUES (4, 32767, -9000000000, -0.25, -1, '2099-12-31', '23:59:59', '2099-12-31 23:59:59', "
       "TRUE, 65535, 'x y z')",
       "(n INTEGER, sm SMALLINT, big LARGEINT, f FLOAT, m MONEY, dt DATE, t TIME, ts TIMESTAMP, b BOOLEAN, "
       "w WORD, s VARCHAR(12), PRIMARY KEY (n))",
       nullptr, {}},
      {"into upper case", "(n INTEGER, s VARCHAR(6) CHARCASE LOWER)",
       "INSERT INTO S VALUES (1, 'AbC'); INSERT INTO S VALUES (2, NULL); INSERT INTO S VALUES (3, 'xyz ')",
       "(n INTEGER, s VARCHAR(6) CHARCASE UPPER)", nullptr, {"1|ABC", "2|null", "3|XYZ"}},
      {"a text filling its field", "(n INTEGER, s VARCHAR(4))", "INSERT INTO S VALUES (1, 'ab')",
       "(n INTEGER, s VARCHAR(4), PRIMARY KEY (n))", "abcdefgh", {"1|ab", "2|abcd"}},
  };
  int tables = 0;
  for (const TStoredCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = "g" + std::to_string(++tables);
    const auto named = [](std::string text, const std::string& name) {
      for (std::size_t at = text.find(" S"); at != std::string::npos; at = text.find(" S", at + 1)) {
        if (at + 2 == text.size() || text[at + 2] == ' ') text.replace(at + 1, 1, name);
      }
      return text;
    };
    Run("CREATE TABLE " + source + " " + c.source);
    Run(named(c.rows, source));
    if (c.filled != nullptr) {
      auto cursor = OpenCursor(source);
      std::vector<std::uint8_t> record(cursor->GetRecordBufferSize());
      cursor->InitRecord(record.data());
      const std::int32_t n = 2;
      cursor->PutField(1, record.data(), &n);
      const TFieldDescriptor text = cursor->GetFieldDesc(2);
      record[text.Offset] = 1;
      std::memcpy(record.data() + text.Offset + 1, c.filled,
                  std::min<std::size_t>(text.PhysicalSize, std::strlen(c.filled)));
      cursor->AppendRecord(record.data(), false);
    }
    std::vector<TSqlRows> seen;
    for (const bool gathered : {false, true}) {
      SCOPED_TRACE(gathered ? "gathered" : "read as they come");
      const std::string target = "g" + std::to_string(++tables);
      Run("CREATE TABLE " + target + " " + c.target);
      TQueryStatement statement(&Directory());
      if (gathered) statement.SetProgressHandler([](std::uint16_t, bool&) {});
      statement.Prepare("INSERT INTO " + target + " SELECT * FROM " + source);
      TDataCursor* result = nullptr;
      statement.Execute(result);
      seen.push_back(TableRows(target));
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], c.expected.empty() ? TableRows(source) : c.expected);
  }
}

class SqlInsertSelectFaultTest : public SqlCommitIntervalTest {
 protected:
  testing::TFileFaults faults_;
  testing::TFaultyFileList files_{faults_};
  testing::TDefaultFileListScope use_{files_};
};

// A plain copy into a keyed table whose disk fails half-way: the statement
// fails, the target keeps the rows of its last interval commit, its key
// finds each of them and no other, and the next statement writes it.
TEST_F(SqlInsertSelectFaultTest, ADiskFailingHalfWayKeepsTheCopyOfTheLastCommit) {
  Run("CREATE TABLE src (k INTEGER, s VARCHAR(8))");
  for (int k = 1; k <= 5; ++k) Run("INSERT INTO src VALUES (" + std::to_string(k) + ", 'v" + std::to_string(k) + "')");
  // Keys 1 to 10,240 in record order, past the records the cache holds.
  for (int i = 0; i < 11; ++i) Run("INSERT INTO src SELECT k + " + std::to_string(5 << i) + ", s FROM src");
  Run("CREATE TABLE dst (k INTEGER, s VARCHAR(8), PRIMARY KEY (k))");
  const std::string copy = "INSERT INTO dst SELECT * FROM src COMMIT INTERVAL 1000";
  faults_.Clear();
  Run(copy);
  const int writes = faults_.Writes();
  ASSERT_GT(writes, 0);
  EXPECT_EQ(Run("SELECT COUNT(*), MIN(k), MAX(k) FROM dst"), TSqlRows({"10240|1|10240"}));
  int failures = 0;
  for (const testing::TFaultKind kind : {testing::TFaultKind::FailWrite, testing::TFaultKind::OutOfSpace}) {
    for (const int k : {1, (writes + 1) / 2, writes}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " at write " + std::to_string(k));
      Run("DELETE FROM dst");
      faults_.Arm(kind, k);
      std::string error;
      try {
        Run(copy);
      } catch (const EKuraEngineError& e) {
        error = e.what();
      }
      const bool fired = faults_.Fired();
      faults_.Clear();
      EXPECT_EQ(!error.empty(), fired) << error;
      const TSqlRows counted = Run("SELECT COUNT(*), MIN(k), MAX(k) FROM dst");
      ASSERT_EQ(counted.size(), 1u);
      const int rows = std::stoi(counted[0]);
      if (!error.empty()) {
        ++failures;
        EXPECT_EQ(rows % 1000, 0) << counted[0];
      }
      if (rows > 0) {
        EXPECT_EQ(counted[0], std::to_string(rows) + "|1|" + std::to_string(rows));
        const std::string last = std::to_string(rows);
        EXPECT_EQ(Run("SELECT s FROM dst WHERE k = " + last), Run("SELECT s FROM src WHERE k = " + last));
      }
      EXPECT_EQ(Run("SELECT COUNT(*) FROM dst WHERE k = " + std::to_string(rows + 1)), TSqlRows({"0"}));
    }
  }
  EXPECT_GT(failures, 0);
  Run("DELETE FROM dst");
  Run(copy);
  EXPECT_EQ(Run("SELECT COUNT(*), SUM(k) FROM dst"), TSqlRows({"10240|52433920"}));
}

// A keyed copy appends its rows in runs that share one undo between the
// statement's commits. A failure inside a run, on its first row or past
// several runs, by a duplicate key or a disk failing, must leave exactly the
// rows of the last commit, every index finding them and no other, and the
// next statement must write the table.
TEST_F(SqlInsertSelectFaultTest, AFailureInsideARunOfAppendsKeepsExactlyTheLastCommit) {
  Run("CREATE TABLE src (k INTEGER, s VARCHAR(8))");
  for (int k = 1; k <= 5; ++k) Run("INSERT INTO src VALUES (" + std::to_string(k) + ", 'v" + std::to_string(k) + "')");
  // Keys 1 to 2,560 in record order.
  for (int i = 0; i < 9; ++i) Run("INSERT INTO src SELECT k + " + std::to_string(5 << i) + ", s FROM src");
  Run("CREATE TABLE dst (k INTEGER, s VARCHAR(8), PRIMARY KEY (k))");
  Run("CREATE INDEX dst_s ON dst (s)");
  struct TRunFailure {
    const char* what;
    int interval;    // 0: no commit before the end
    int duplicate;   // the key already in the target; 0: none
    bool disk;       // the disk fails half-way through the statement's writes
    int kept;        // the copied rows the target keeps
  };
  const TRunFailure cases[] = {
      {"the first row", 0, 1, false, 0},
      {"past several runs, no commit", 0, 700, false, 0},
      {"past commits, inside a run", 300, 700, false, 600},
      {"the first row after a commit", 256, 257, false, 256},
      {"the last row", 1000, 2560, false, 2000},
      {"a disk failing, no commit", 0, 0, true, 0},
      {"a disk failing between commits", 500, 0, true, -1},
  };
  for (const TRunFailure& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string copy = "INSERT INTO dst SELECT * FROM src COMMIT INTERVAL " + std::to_string(c.interval);
    Run("DELETE FROM dst");
    if (c.disk) {
      faults_.Clear();
      Run(copy);
      const int writes = faults_.Writes();
      ASSERT_GT(writes, 0);
      Run("DELETE FROM dst");
      faults_.Arm(testing::TFaultKind::FailWrite, (writes + 1) / 2);
    }
    if (c.duplicate != 0) Run("INSERT INTO dst VALUES (" + std::to_string(c.duplicate) + ", 'dup')");
    std::string error;
    try {
      Run(copy);
    } catch (const EKuraEngineError& e) {
      error = e.what();
    }
    const bool fired = faults_.Fired();
    faults_.Clear();
    EXPECT_FALSE(error.empty());
    if (c.disk) {
      EXPECT_TRUE(fired);
    }
    int kept = c.kept;
    if (kept < 0) {
      // Whichever commit the failure came after.
      kept = std::stoi(Run("SELECT COUNT(*) FROM dst").front());
      EXPECT_EQ(kept % c.interval, 0) << kept;
      EXPECT_LT(kept, 2560);
    }
    const int rows = kept + (c.duplicate != 0 ? 1 : 0);
    EXPECT_EQ(Run("SELECT COUNT(*) FROM dst"), TSqlRows({std::to_string(rows)}));
    if (kept > 0) {
      EXPECT_EQ(Run("SELECT MIN(k), MAX(k) FROM dst WHERE s <> 'dup'"),
                TSqlRows({"1|" + std::to_string(kept)}));
      const std::string last = std::to_string(kept);
      EXPECT_EQ(Run("SELECT s FROM dst WHERE k = " + last), Run("SELECT s FROM src WHERE k = " + last));
    }
    EXPECT_EQ(Run("SELECT COUNT(*) FROM dst WHERE k = " + std::to_string(kept + 1)),
              TSqlRows({kept + 1 == c.duplicate ? "1" : "0"}));
    // The index on s holds the kept rows (s is v1 ... v5 by turns) and no other.
    EXPECT_EQ(Run("SELECT COUNT(*) FROM dst WHERE s = 'v1'"), TSqlRows({std::to_string((kept + 4) / 5)}));
    EXPECT_EQ(Run("SELECT COUNT(*) FROM dst WHERE s = 'dup'"), TSqlRows({c.duplicate != 0 ? "1" : "0"}));
    Run("DELETE FROM dst");
    Run("INSERT INTO dst SELECT * FROM src COMMIT INTERVAL " + std::to_string(c.interval));
    EXPECT_EQ(Run("SELECT COUNT(*), SUM(k) FROM dst"), TSqlRows({"2560|3278080"}));
  }
}

// Rows deleted under a commit interval: the commit between two rows must
// not move the walk past the row after the last one deleted.
TEST_F(SqlExecuteTest, DeletesUnderACommitIntervalReachEveryRow) {
  Run("CREATE TABLE dl (k INTEGER, day DATE, PRIMARY KEY (k))");
  Run("CREATE INDEX dl_day ON dl (day)");
  for (int k = 1; k <= 60; ++k) {
    Run("INSERT INTO dl VALUES (" + std::to_string(k) + ", '2026-0" + std::to_string(1 + k % 3) + "-01')");
  }
  struct Case {
    const char* where;
    const char* interval;
    const char* left;
  } cases[] = {
      {"day <= '2026-02-01'", " COMMIT INTERVAL 7", "20"},
      {"day <= '2026-02-01'", "", "20"},
      {"k > 10", " COMMIT INTERVAL 3", "10"},
      {"k + 0 > 10", " COMMIT INTERVAL 3", "10"},
      {"k + 0 > 0", " COMMIT INTERVAL 1", "0"},
  };
  for (const Case& c : cases) {
    Run("DELETE FROM dl");
    for (int k = 1; k <= 60; ++k) {
      Run("INSERT INTO dl VALUES (" + std::to_string(k) + ", '2026-0" + std::to_string(1 + k % 3) + "-01')");
    }
    Run(std::string("DELETE FROM dl WHERE ") + c.where + c.interval);
    EXPECT_EQ(Run("SELECT COUNT(*) FROM dl"), TSqlRows({c.left})) << c.where << c.interval;
  }
}

TEST_F(SqlExecuteTest, TableDefinitions) {
  Run("CREATE TABLE IF NOT EXISTS c (other INTEGER)");
  EXPECT_EQ(Columns("SELECT * FROM c"), std::vector<std::string>({"code", "label"}));
  EXPECT_EQ(RaisedCode([&] { Run("CREATE TABLE c (other INTEGER)"); }) != 0, true);
  Run("CREATE TABLE h (k INTEGER, v VARCHAR(3), PRIMARY KEY (k))");
  Run("INSERT INTO h VALUES (2, 'b'); INSERT INTO h VALUES (1, 'a')");
  EXPECT_NE(RaisedCode([&] { Run("INSERT INTO h VALUES (1, 'c')"); }), 0);
  Run("DROP TABLE h; DROP TABLE IF EXISTS h");
  EXPECT_NE(RaisedCode([&] { Run("DROP TABLE h"); }), 0);
}

}  // namespace
}  // namespace kura
