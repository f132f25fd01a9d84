// CREATE TABLE, ALTER TABLE, CREATE INDEX and DROP INDEX on real tables:
// columns keep their values by field id through ALTER TABLE, table options
// not named are kept, and a refused statement leaves the files as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/sql/testing/sql_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::TSqlTextRows;
using TColumnNames = std::vector<std::string>;

// Runs definition statements as SQL text against real tables and reads the outcome back as column
// names, rows, error texts, engine error codes and cursor properties. The constructor makes table
// t with rows (1, 'x') and (2, 'y'); gtest builds a new fixture object for each test, so a test
// may alter that table freely. Run returns a query's rows as text, with fields joined by "|" and
// NULL written as "null", which is the form the expected rows take. FolderBytes serves the refusal
// test, which compares the folder before and after each statement.
class SqlDefineTest : public testing::SqlTableTest {
 protected:
  SqlDefineTest() {
    Run("CREATE TABLE t (a INTEGER, b VARCHAR(5), PRIMARY KEY (a));"
        "INSERT INTO t VALUES (1, 'x'); INSERT INTO t VALUES (2, 'y')");
  }

  // Every file of the test's folder with its bytes.
  std::map<std::string, std::string> FolderBytes() const {
    // Keyed by file name, so comparing two maps also shows a file that was added or removed, not
    // just changed bytes.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(File(""))) {
      if (!entry.is_regular_file()) continue;
      // Binary mode keeps the bytes as they are on disk; text mode may translate line ends on
      // Windows.
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] =
          std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
  }
};

TEST_F(SqlDefineTest, AlterTableColumnsKeepTheirValues) {
  // Positions count from 1. In the case with three items the list goes a, b; then a, b, c; then
  // cc, a, b; then cc, a. The new column holds null in both rows because it has no default.
  const struct {
    const char* what;
    const char* alter;
    TColumnNames columns;
    TSqlTextRows rows;
  } cases[] = {
      {"ADD AT 1 puts the column first", "ALTER TABLE t ADD COLUMN z INTEGER AT 1",
       {"z", "a", "b"}, {"null|1|x", "null|2|y"}},
      {"ADD without AT appends; the rows take its default",
       "ALTER TABLE t ADD z VARCHAR(3) DEFAULT 'q'", {"a", "b", "z"}, {"1|x|q", "2|y|q"}},
      {"ADD AT past the end appends", "ALTER TABLE t ADD z INTEGER AT 7", {"a", "b", "z"},
       {"1|x|null", "2|y|null"}},
      {"REDEFINE renames and widens",
       "ALTER TABLE t REDEFINE b name VARCHAR(12)", {"a", "name"}, {"1|x", "2|y"}},
      {"REDEFINE AT 1 moves the column", "ALTER TABLE t REDEFINE b AT 1", {"b", "a"},
       {"x|1", "y|2"}},
      {"items work on the list the items before left",
       "ALTER TABLE t ADD c INTEGER, REDEFINE c cc INTEGER AT 1, DROP b", {"cc", "a"},
       {"null|1", "null|2"}},
      {"DROP COLUMN drops the values", "ALTER TABLE t DROP COLUMN b", {"a"}, {"1", "2"}},
  };
  for (const auto& c : cases) {
    // The DROP needs t to exist: the constructor made it for the first case, and the case before
    // leaves it for the others.
    Run("DROP TABLE t; CREATE TABLE t (a INTEGER, b VARCHAR(5), PRIMARY KEY (a));"
        "INSERT INTO t VALUES (1, 'x'); INSERT INTO t VALUES (2, 'y')");
    Run(c.alter);
    // Checked apart from the rows, whose text does not show column names.
    EXPECT_EQ(TableColumns("t"), c.columns) << c.what;
    EXPECT_EQ(Run("SELECT * FROM t"), c.rows) << c.what;
  }
}

TEST_F(SqlDefineTest, RedefineAtPastTheEndPutsTheColumnLast) {
  // Each value equals its column's number, so the row read back shows which column every value
  // came from.
  Run("CREATE TABLE w (c1 INTEGER, c2 INTEGER, c3 INTEGER, c4 INTEGER, c5 INTEGER,"
      " c6 INTEGER, c7 INTEGER, c8 INTEGER, c9 INTEGER, c10 INTEGER);"
      "INSERT INTO w VALUES (1, 2, 3, 4, 5, 6, 7, 8, 9, 10)");
  Run("ALTER TABLE w REDEFINE c3 AT 99");
  EXPECT_EQ(TableColumns("w"),
            TColumnNames({"c1", "c2", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c3"}));
  EXPECT_EQ(Run("SELECT * FROM w"), TSqlTextRows({"1|2|4|5|6|7|8|9|10|3"}));
}

// Every check runs before the engine is asked to restructure.
TEST_F(SqlDefineTest, ARefusedAlterTableLeavesTheFilesUnchanged) {
  // In the second case the ADD is valid by itself, so the unchanged files show that no item before
  // the failing one was applied. In the last case b is already dropped from the list when the key
  // asks for it.
  const struct {
    const char* alter;
    const char* message;
  } cases[] = {
      {"ALTER TABLE t DROP COLUMN nosuch", "Column nosuch not found"},
      {"ALTER TABLE t ADD c INTEGER, REDEFINE nosuch INTEGER", "Column nosuch not found"},
      {"ALTER TABLE t ADD PRIMARY KEY (b)", "Cannot REDEFINE the primary key using the ADD keyword"},
      {"ALTER TABLE t DROP b, REDEFINE PRIMARY KEY (b)",
       "Invalid field name 'b' specified for index ''"},
  };
  // Taken once for all cases: a file changed by one refused statement would also fail the
  // comparisons after it.
  const auto before = FolderBytes();
  for (const auto& c : cases) {
    EXPECT_EQ(RunError(c.alter), c.message) << c.alter;
    EXPECT_EQ(FolderBytes(), before) << c.alter;
  }
}

TEST_F(SqlDefineTest, PrimaryKeyItems) {
  Run("ALTER TABLE t DROP PRIMARY KEY, ADD PRIMARY KEY (b)");
  // The key is now b: a second a is taken, a second b is not.
  Run("INSERT INTO t VALUES (1, 'z')");
  // Here a is new (9) and only b repeats the 'x' of the first row, so the violation can come only
  // from the key on b.
  EXPECT_EQ(RaisedCode([&] { Run("INSERT INTO t VALUES (9, 'x')"); }), KURA_KEYVIOL);
  Run("ALTER TABLE t DROP PRIMARY KEY");
  Run("INSERT INTO t VALUES (9, 'x')");
  // Takes out the extra row so that the final SELECT lists just the three rows it expects.
  Run("DELETE FROM t WHERE a = 9");
  // Without a primary key ADD is accepted.
  Run("ALTER TABLE t ADD PRIMARY KEY (a, b)");
  // The pair (1, 'z') is already there, while (1, 'x') and (1, 'z') stand together because the key
  // covers both columns.
  EXPECT_EQ(RaisedCode([&] { Run("INSERT INTO t VALUES (1, 'z')"); }), KURA_KEYVIOL);
  EXPECT_EQ(Run("SELECT * FROM t ORDER BY a, b"), TSqlTextRows({"1|x", "1|z", "2|y"}));
}

TEST_F(SqlDefineTest, OptionsNotNamedAreKept) {
  Session().AddPassword("secret");
  Run("CREATE TABLE o (n INTEGER, s VARCHAR(4) DESCRIPTION 'kept column', DESCRIPTION 'orders'"
      " ENCRYPTED WITH 'secret' USER MAJOR VERSION 3);"
      "INSERT INTO o VALUES (1, 'a')");
  Run("ALTER TABLE o ADD x INTEGER");
  {
    // The enclosing block ends this cursor's life before the next ALTER TABLE on o.
    auto cursor = OpenCursor("o");
    EXPECT_EQ(cursor->GetTableDescription(), "orders");
    EXPECT_TRUE(cursor->GetTableEncrypted());
    EXPECT_EQ(cursor->GetTablePassword(), "secret");
    EXPECT_EQ(cursor->GetUserMajorVersion(), 3);
    EXPECT_EQ(cursor->GetFieldDesc(2).Description, "kept column");
  }
  Run("ALTER TABLE o DESCRIPTION 'renamed' ENCRYPTED WITH ''");
  auto cursor = OpenCursor("o");
  EXPECT_EQ(cursor->GetTableDescription(), "renamed");
  EXPECT_FALSE(cursor->GetTableEncrypted());
  EXPECT_EQ(Run("SELECT * FROM o"), TSqlTextRows({"1|a|null"}));
}

// A DROP in the statement accepts the loss of the dropped values only: a
// value the new type cannot hold still refuses the statement.
TEST_F(SqlDefineTest, OnlyTheDroppedValuesMayBeLost) {
  Run("INSERT INTO t VALUES (3, 'x7')");
  // Dropping a is accepted by itself; the refusal comes from b, whose texts, such as 'x7', are not
  // integers.
  EXPECT_EQ(RaisedCode([&] { Run("ALTER TABLE t DROP a, REDEFINE b INTEGER"); }),
            KURA_INVALIDFLDTYPE);
  // Column a is still there with its values, so the DROP was not carried out ahead of the failing
  // REDEFINE.
  EXPECT_EQ(TableColumns("t"), TColumnNames({"a", "b"}));
  EXPECT_EQ(Run("SELECT * FROM t"), TSqlTextRows({"1|x", "2|y", "3|x7"}));
}

TEST_F(SqlDefineTest, LastAutoIncSetsTheCounter) {
  Run("CREATE TABLE k (id AUTOINC, s VARCHAR(3)); INSERT INTO k (s) VALUES ('a')");
  // The number given is the last one used, so the next row gets 41; the row already stored keeps
  // its 1.
  Run("ALTER TABLE k LAST AUTOINC 40");
  Run("INSERT INTO k (s) VALUES ('b')");
  EXPECT_EQ(Run("SELECT * FROM k"), TSqlTextRows({"1|a", "41|b"}));
}

TEST_F(SqlDefineTest, CreateAndDropIndex) {
  Run("CREATE UNIQUE NOCASE INDEX ByName ON t (b) COMPRESS DUPBYTE");
  EXPECT_TRUE(OpenCursor("t")->IndexExists("ByName"));
  // 'X' clashes with the stored 'x' because the unique index ignores case; a = 5 is new, so the
  // primary key is not the cause.
  EXPECT_EQ(RaisedCode([&] { Run("INSERT INTO t VALUES (5, 'X')"); }), KURA_KEYVIOL);
  // The name alone decides: the index exists on b, yet asking for it on a raises nothing with IF
  // NOT EXISTS and fails without it.
  Run("CREATE INDEX IF NOT EXISTS ByName ON t (a)");
  EXPECT_NE(RaisedCode([&] { Run("CREATE INDEX ByName ON t (a)"); }), 0);
  EXPECT_EQ(RunError("CREATE INDEX Other ON t (nosuch)"),
            "Invalid field name 'nosuch' specified for index 'Other'");
  Run("DROP INDEX t.ByName");
  EXPECT_FALSE(OpenCursor("t")->IndexExists("ByName"));
  // The same row that the unique index refused above goes in once the index is gone.
  Run("INSERT INTO t VALUES (5, 'X')");
  Run("DROP INDEX IF EXISTS t.ByName");
  EXPECT_NE(RaisedCode([&] { Run("DROP INDEX t.ByName"); }), 0);
  Run("DROP INDEX t.PRIMARY");
  EXPECT_TRUE(OpenCursor("t")->HasNoPrimaryIndex());
  Run("INSERT INTO t VALUES (1, 'again'); DROP INDEX IF EXISTS t.PRIMARY");
  // Two rows from the constructor, (5, 'X') and (1, 'again'), whose repeated a needs the primary
  // key gone.
  EXPECT_EQ(Run("SELECT COUNT(*) FROM t"), TSqlTextRows({"4"}));
}

TEST_F(SqlDefineTest, CreateTableChecksItsIndexColumns) {
  EXPECT_EQ(RunError("CREATE TABLE u (a INTEGER, PRIMARY KEY (x))"),
            "Invalid field name 'x' specified for index ''");
  EXPECT_EQ(RunError("CREATE TABLE u (a INTEGER, s VARCHAR(9) TEXT INDEX (nosuch))"),
            "Invalid field name 'nosuch' specified for text index");
  // Neither refused CREATE TABLE left a table u behind.
  EXPECT_FALSE(Directory().TableExists("u", false));
  // With t already there the statement raises nothing and t keeps its own columns.
  Run("CREATE TABLE IF NOT EXISTS t (other INTEGER)");
  EXPECT_EQ(TableColumns("t"), TColumnNames({"a", "b"}));
}

}  // namespace
}  // namespace kura
