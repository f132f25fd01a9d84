// SUM and AVG of plain integer fields without GROUP BY take each value from
// the record as stored; the results are those the expression road gives:
// every integer width, NULLs, rows an outer join leaves without a match, no
// row at all, repeated executions, and columns that keep the expression road
// (an automatic number, a float, an expression) beside them.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/sql/sql_model.h"
#include "engine/sql/testing/sql_table_fixture.h"
#include "engine/storage/session/data_session.h"

namespace kura {
namespace {

using TSqlRows = testing::TSqlTextRows;

class SqlAggregateReadTest : public testing::SqlTableTest {
 protected:
  SqlAggregateReadTest() {
    // 2^40 = 1099511627776: LARGEINT sums beyond 32 bits.
    Run("CREATE TABLE t (id AUTOINC, n INTEGER, s SMALLINT, i INTEGER, l LARGEINT, f FLOAT);"
        "INSERT INTO t (n, s, i, l, f) VALUES (1, 1, 10, 1099511627776, 1.5);"
        "INSERT INTO t (n, s, i, l, f) VALUES (2, -3, NULL, -5, NULL);"
        "INSERT INTO t (n, s, i, l, f) VALUES (3, NULL, -7, 1099511627776, 2.0);"
        "INSERT INTO t (n, s, i, l, f) VALUES (4, 32767, 2147483647, NULL, 0.5);"
        "CREATE TABLE u (k INTEGER, v INTEGER);"
        "INSERT INTO u VALUES (1, 100); INSERT INTO u VALUES (3, NULL); INSERT INTO u VALUES (3, 5)");
  }
};

TEST_F(SqlAggregateReadTest, IntegerSumsAndAveragesReadFromTheRecordAgreeWithTheExpressionRoad) {
  const testing::TSqlRowsCase cases[] = {
      {"SMALLINT, NULL skipped", "SELECT SUM(s), SUM(s + 0) FROM t", {"32765|32765"}},
      {"INTEGER, past 32 bits in the sum", "SELECT SUM(i), SUM(i + 0) FROM t WHERE n < 4", {"3|3"}},
      {"LARGEINT beyond 32 bits", "SELECT SUM(l), SUM(l + 0) FROM t", {"2199023255547|2199023255547"}},
      {"AVG of integers", "SELECT AVG(i), AVG(i + 0), AVG(s), AVG(s + 0) FROM t WHERE n < 4",
       {"1.5|1.5|-1|-1"}},
      {"beside an automatic number, a float and a count",
       "SELECT SUM(id), SUM(f), COUNT(*), COUNT(i), SUM(i), MIN(i) FROM t WHERE n < 4",
       {"6|3.5|3|2|3|-7"}},
      {"no row", "SELECT SUM(i), SUM(i + 0), COUNT(*) FROM t WHERE n > 9", {"null|null|0"}},
      {"only NULLs", "SELECT SUM(i), SUM(i + 0) FROM t WHERE n = 2", {"null|null"}},
      {"rows without a match in an outer join add nothing",
       "SELECT SUM(u.v), SUM(u.v + 0), COUNT(*) FROM t LEFT JOIN u ON u.k = t.n", {"105|105|5"}},
      {"the joined row's own table", "SELECT SUM(t.i), SUM(u.v) FROM t, u WHERE u.k = t.n NOJOINOPTIMIZE",
       {"-4|105"}},
  };
  for (const testing::TSqlRowsCase& c : cases) EXPECT_EQ(Run(c.sql), c.rows) << c.what;
}

TEST_F(SqlAggregateReadTest, APreparedSumReadsEachExecutionsOwnRows) {
  TQueryStatement statement(&Directory());
  statement.Prepare("SELECT SUM(l), AVG(i), COUNT(*) FROM t WHERE n >= ?");
  const std::vector<std::pair<std::int32_t, TSqlRows>> runs = {
      {4, {"null|2147483647|1"}},
      {1, {"2199023255547|715827883.333333|4"}},
      {9, {"null|0|0"}},
      {3, {"1099511627776|1073741820|2"}}};
  for (const auto& [value, rows] : runs) {
    TDataCursor* result = nullptr;
    statement.Execute(result, {testing::IntegerParam(value)});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(RowsOf(*result), rows) << "n >= " << value;
  }
}

// Prepared statements that keep their key nodes and field plans between
// executions read the table as another session left it in between.
TEST_F(SqlAggregateReadTest, AnotherSessionsChangesAreSeenByTheNextExecution) {
  TDataSession other(false);
  TDataDirectory* other_dir = other.OpenDataDirectory("", Directory().Path());
  const auto run_other = [&](const char* sql) { RunIn(*other_dir, sql); };
  Run("CREATE TABLE k (id INTEGER, v LARGEINT, PRIMARY KEY (id));"
      "INSERT INTO k VALUES (1, 10); INSERT INTO k VALUES (2, 20)");
  TQueryStatement sum(&Directory());
  sum.Prepare("SELECT SUM(v), COUNT(*) FROM k WHERE id >= ?");
  TQueryStatement keyed(&Directory());
  keyed.Prepare("SELECT v FROM k WHERE id = ?");
  const auto execute = [](TQueryStatement& statement, std::int32_t value) {
    TDataCursor* result = nullptr;
    statement.Execute(result, {testing::IntegerParam(value)});
    return result == nullptr ? TSqlRows{"(none)"} : RowsOf(*result);
  };
  EXPECT_EQ(execute(sum, 0), TSqlRows({"30|2"}));
  EXPECT_EQ(execute(keyed, 2), TSqlRows({"20"}));
  const struct {
    const char* change;
    TSqlRows sum;
    std::int32_t key;
    TSqlRows keyed;
  } steps[] = {
      {"UPDATE k SET v = 25 WHERE id = 2", {"35|2"}, 2, {"25"}},
      {"INSERT INTO k VALUES (3, 1099511627776)", {"1099511627811|3"}, 3, {"1099511627776"}},
      {"UPDATE k SET v = NULL WHERE id = 1", {"1099511627801|3"}, 1, {"null"}},
      {"DELETE FROM k WHERE id = 3", {"25|2"}, 3, {}},
  };
  for (const auto& step : steps) {
    run_other(step.change);
    EXPECT_EQ(execute(sum, 0), step.sum) << step.change;
    EXPECT_EQ(execute(keyed, step.key), step.keyed) << step.change;
  }
  other.CloseDataDirectory(other_dir);
}

// Filtered scans, sums and keyed reads take records straight from the
// table's file where the cache holds no changed copy: a change of this
// session's transaction, read before it reaches the file, and another
// session's commits between executions must all show.
TEST_F(SqlAggregateReadTest, ReadsSeeThisTransactionsChangesAndOtherSessionsCommits) {
  std::string fill = "CREATE TABLE r (id INTEGER, d SMALLINT, v INTEGER, PRIMARY KEY (id));";
  // Enough rows for more than one read-ahead run.
  for (int id = 1; id <= 600; ++id) {
    fill += "INSERT INTO r VALUES (" + std::to_string(id) + ", " + std::to_string(id % 3) + ", " +
            std::to_string(id) + ");";
  }
  Run(fill);
  TDataSession other(false);
  TDataDirectory* other_dir = other.OpenDataDirectory("", Directory().Path());
  const auto run_other = [&](const char* sql) { RunIn(*other_dir, sql); };
  TQueryStatement filtered(&Directory());
  filtered.Prepare("SELECT COUNT(*), SUM(v + 0) FROM r WHERE d = ?");
  TQueryStatement sum(&Directory());
  sum.Prepare("SELECT SUM(v) FROM r");
  TQueryStatement keyed(&Directory());
  keyed.Prepare("SELECT d, v FROM r WHERE id = ?");
  const auto execute = [](TQueryStatement& statement, std::int32_t value) {
    TDataCursor* result = nullptr;
    statement.Execute(result, {testing::IntegerParam(value)});
    return result == nullptr ? TSqlRows{"(none)"} : RowsOf(*result);
  };
  const auto expect = [&](const char* when, const TSqlRows& filtered_rows, const TSqlRows& sum_rows,
                          const TSqlRows& keyed_rows) {
    EXPECT_EQ(execute(filtered, 2), filtered_rows) << when;
    EXPECT_EQ(execute(sum, 0), sum_rows) << when;
    EXPECT_EQ(execute(keyed, 450), keyed_rows) << when;
  };
  // d = 2: ids 2, 5, ..., 599: 200 rows summing to 60100; all: 180300.
  expect("before", {"200|60100"}, {"180300"}, {"0|450"});

  Directory().StartTransaction();
  Run("UPDATE r SET d = 2, v = 10450 WHERE id = 450");
  expect("changed in the transaction", {"201|70550"}, {"190300"}, {"2|10450"});
  Directory().Rollback();
  expect("rolled back", {"200|60100"}, {"180300"}, {"0|450"});

  run_other("UPDATE r SET d = 2, v = 20450 WHERE id = 450");
  expect("another session's commit", {"201|80550"}, {"200300"}, {"2|20450"});
  run_other("DELETE FROM r WHERE id = 5");
  expect("another session's delete", {"200|80545"}, {"200295"}, {"2|20450"});
  other.CloseDataDirectory(other_dir);
}

}  // namespace
}  // namespace kura
