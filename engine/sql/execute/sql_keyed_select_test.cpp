// A SELECT whose WHERE fixes a unique key reads the one row through the
// key: the equality is not tested again on a row that holds the key's very
// value, and is tested where the value had to be converted to the field's
// type (a float, a wider integer, a value out of the field's range). Such a
// result, and that of aggregates without GROUP BY, one row at most, is made
// in memory instead of as files in the private folder, and goes with its
// statement.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/testing/sql_table_fixture.h"
#include "engine/storage/session/data_directory.h"

namespace kura {
namespace {

using TSqlRows = testing::TSqlTextRows;

using testing::FloatParam;
using testing::LargeIntParam;

// Fills a small table whose id, s, w and l columns are each a unique key, then runs prepared
// SELECTs with one parameter against it. The constructor runs anew for each test, so a change made
// in one test is not seen by the others. Two tests compare result rows as text, one with a fresh
// statement per query, one with a single statement across many values. The third looks at where
// the result lives and what is left once its statement is destroyed.
class SqlKeyedSelectTest : public testing::SqlTableTest {
 protected:
  SqlKeyedSelectTest() {
    // The values are chosen so that a narrowed one would hit a wrong row: 4294967298 is 2^32 + 2
    // and its low 32 bits are the id 2, while 1099511627776 is 2^40 and its low 32 bits are 0, the
    // l of the last row. The NULL in v serves the conditions and sums on a column that is no key.
    Run("CREATE TABLE k (id INTEGER, s SMALLINT, w WORD, l LARGEINT, v INTEGER, PRIMARY KEY (id));"
        "CREATE UNIQUE INDEX ByS ON k (s);"
        "CREATE UNIQUE INDEX ByW ON k (w);"
        "CREATE UNIQUE INDEX ByL ON k (l);"
        "INSERT INTO k VALUES (1, -2, 3, 4294967298, 10);"
        "INSERT INTO k VALUES (2, 7, 65535, -1, 20);"
        "INSERT INTO k VALUES (3, 32767, 0, 1099511627776, NULL);"
        "INSERT INTO k VALUES (0, 0, 1, 0, 40)");
  }

  // Lists only the folder's own level, in no fixed order, so callers test it for emptiness rather
  // than compare names.
  std::vector<std::string> PrivateFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(private_dir_)) {
      files.push_back(entry.path().filename().string());
    }
    return files;
  }
};

TEST_F(SqlKeyedSelectTest, EachExecutionGivesTheRowWhoseKeyEqualsTheValueAndNoOther) {
  // Each expected row is its fields joined by a bar, with NULL as null; an empty list means a
  // result without rows, not a missing result.
  struct TCase {
    const char* what;
    const char* sql;
    TParamValue value;
    TSqlRows rows;
  };
  // The misses are near hits: 65543 is 65536 + 7, so cut to 16 bits it would find the row with s =
  // 7, and -1 taken as a 16-bit word would be 65535, the w of row 2. 2.5 lies between the ids 2
  // and 3, so rounding either way would find a row.
  const TCase cases[] = {
      {"INTEGER key, a row", "SELECT id, v FROM k WHERE id = ?", testing::IntegerParam(2), {"2|20"}},
      {"INTEGER key, 0", "SELECT id, v FROM k WHERE id = ?", testing::IntegerParam(0), {"0|40"}},
      {"INTEGER key, no row", "SELECT id, v FROM k WHERE id = ?", testing::IntegerParam(9), {}},
      {"INTEGER key, NULL", "SELECT id, v FROM k WHERE id = ?", testing::NullIntegerParam(), {}},
      {"the value on the left", "SELECT id FROM k WHERE ? = id", testing::IntegerParam(3), {"3"}},
      {"INTEGER key, a float of an integer", "SELECT id FROM k WHERE id = ?", FloatParam(2.0), {"2"}},
      {"INTEGER key, a float between two keys", "SELECT id FROM k WHERE id = ?", FloatParam(2.5), {}},
      {"INTEGER key, a float just above a key", "SELECT id FROM k WHERE id = ?", FloatParam(1.000001), {}},
      {"INTEGER key, a LARGEINT past 32 bits", "SELECT id FROM k WHERE id = ?", LargeIntParam(4294967298), {}},
      {"INTEGER key, a LARGEINT within", "SELECT id FROM k WHERE id = ?", LargeIntParam(1), {"1"}},
      {"SMALLINT key, negative", "SELECT id FROM k WHERE s = ?", testing::SmallIntParam(-2), {"1"}},
      {"SMALLINT key, an INTEGER past its range", "SELECT id FROM k WHERE s = ?", testing::IntegerParam(65543),
       {}},
      {"SMALLINT key, its largest value", "SELECT id FROM k WHERE s = ?", testing::IntegerParam(32767), {"3"}},
      {"WORD key, -1 is not 65535", "SELECT id FROM k WHERE w = ?", testing::IntegerParam(-1), {}},
      {"WORD key, 65535", "SELECT id FROM k WHERE w = ?", testing::IntegerParam(65535), {"2"}},
      {"LARGEINT key past 32 bits", "SELECT id FROM k WHERE l = ?", LargeIntParam(4294967298), {"1"}},
      {"LARGEINT key, -1", "SELECT id FROM k WHERE l = ?", testing::IntegerParam(-1), {"2"}},
      {"another condition still decides", "SELECT id FROM k WHERE id = ? AND v > 15", testing::IntegerParam(1),
       {}},
      {"another condition on a NULL", "SELECT id FROM k WHERE id = ? AND v > 15", testing::IntegerParam(3), {}},
      {"another condition that holds", "SELECT id, v FROM k WHERE v > 15 AND id = ?", testing::IntegerParam(2),
       {"2|20"}},
      {"two equalities on one key, the second fails", "SELECT id FROM k WHERE id = ? AND id = 1",
       testing::IntegerParam(2), {}},
      {"an aggregate over the one row", "SELECT COUNT(*), SUM(v) FROM k WHERE id = ?", testing::IntegerParam(2),
       {"1|20"}},
      {"an aggregate over no row", "SELECT COUNT(*), SUM(v) FROM k WHERE id = ?", testing::IntegerParam(8),
       {"0|null"}},
  };
  for (const TCase& c : cases) {
    TQueryStatement statement(&Directory());
    statement.Prepare(c.sql);
    // Twice: a kept plan takes the value again.
    for (int run = 0; run < 2; ++run) {
      // Reset for each run, so that the check below proves this execution set it.
      TDataCursor* result = nullptr;
      statement.Execute(result, {c.value});
      ASSERT_NE(result, nullptr) << c.what;
      EXPECT_EQ(RowsOf(*result), c.rows) << c.what << ", run " << run;
    }
  }
}

// Hits and misses alternate and the parameter's type changes between executions, so a row or a
// converted key left from the run before would show.
TEST_F(SqlKeyedSelectTest, APreparedLookupReadsTheRowOfEachNewValue) {
  TQueryStatement statement(&Directory());
  statement.Prepare("SELECT id, v FROM k WHERE id = ?");
  // 4294967297 is 2^32 + 1, which cut to 32 bits would find row 1.
  const std::vector<std::pair<TParamValue, TSqlRows>> runs = {
      {testing::IntegerParam(1), {"1|10"}},    {FloatParam(1.5), {}},
      {testing::IntegerParam(3), {"3|null"}},  {testing::NullIntegerParam(), {}},
      {testing::IntegerParam(2), {"2|20"}},    {LargeIntParam(4294967297), {}},
      {testing::IntegerParam(0), {"0|40"}}};
  for (const auto& [value, rows] : runs) {
    TDataCursor* result = nullptr;
    statement.Execute(result, {value});
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(RowsOf(*result), rows);
  }
  // A change in between is read by the next execution.
  Run("UPDATE k SET v = 21 WHERE id = 2");
  TDataCursor* result = nullptr;
  // The statement is still the one prepared before the UPDATE.
  statement.Execute(result, {testing::IntegerParam(2)});
  EXPECT_EQ(RowsOf(*result), TSqlRows{"2|21"});
}

TEST_F(SqlKeyedSelectTest, AOneRowResultIsMadeInMemoryAndGoesWithItsStatement) {
  // The value is 2 throughout, and the shape of the query decides, not the rows found: v = 2 finds
  // none and id > 2 finds only row 3, yet neither result is in memory.
  const struct {
    const char* what;
    const char* sql;
    bool in_memory;
  } cases[] = {
      {"the primary key", "SELECT id, v FROM k WHERE id = ?", true},
      {"a unique secondary index", "SELECT id FROM k WHERE k.w = ?", true},
      {"the key and another condition", "SELECT id FROM k WHERE v > 0 AND id = ?", true},
      {"a field of no unique index", "SELECT id FROM k WHERE v = ?", false},
      {"the key compared otherwise", "SELECT id FROM k WHERE id > ?", false},
      {"the key in an OR", "SELECT id FROM k WHERE id = ? OR v = 10", false},
      {"grouped", "SELECT id, COUNT(*) FROM k WHERE id = ? GROUP BY id", false},
      {"aggregates without GROUP BY", "SELECT COUNT(*), SUM(v) FROM k WHERE v > ?", true},
      {"aggregates of a join", "SELECT MAX(a.v) FROM k a, k b WHERE b.id = a.id AND a.v > ?", true},
  };
  for (const auto& c : cases) {
    // Kept outside the loop so that the second and third statements are compared with the first
    // one's table name.
    std::string first_name;
    for (int statement_run = 0; statement_run < 3; ++statement_run) {
      // Declared inside the loop so that it is destroyed, and its result with it, before the next
      // statement runs.
      TQueryStatement statement(&Directory());
      statement.Prepare(c.sql);
      TDataCursor* result = nullptr;
      statement.Execute(result, {testing::IntegerParam(2)});
      ASSERT_NE(result, nullptr) << c.what;
      EXPECT_EQ(result->Directory()->InMemory(), c.in_memory) << c.what;
      // Checked while the result is still open; a result made as files may have them in the folder
      // at this point.
      if (c.in_memory) {
        EXPECT_TRUE(PrivateFiles().empty()) << c.what;
        // The result's table went with the statement before: its name is free again.
        if (statement_run == 0) first_name = result->TableName();
        EXPECT_EQ(result->TableName(), first_name) << c.what;
      }
    }
    // By now every statement is gone, so results made as files must have left nothing behind
    // either.
    EXPECT_TRUE(PrivateFiles().empty()) << c.what;
  }
}

}  // namespace
}  // namespace kura
