// Memo and BLOB columns written by INSERT and UPDATE, longer than one BLOB
// block, set to NULL, and copied by INSERT … SELECT.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/field_types.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/testing/sql_table_fixture.h"

namespace kura {
namespace {

using testing::TSqlTextRows;

class SqlBlobWritesTest : public testing::SqlTableTest {
 protected:
  SqlBlobWritesTest() { Run("CREATE TABLE g (n INTEGER, m MEMO)"); }

  // Runs the text with its one marker bound to `text`.
  void RunWithText(const std::string& sql, const std::string& text) {
    TQueryStatement statement(&Directory());
    statement.Prepare(sql);
    TParamValue value;
    value.FieldType = kFieldTypeString;
    value.IsNull = false;
    value.Value.assign(text.begin(), text.end());
    value.Value.push_back(0);
    TDataCursor* result = nullptr;
    statement.Execute(result, {value});
  }
};

TEST_F(SqlBlobWritesTest, MemoValuesOfInsertAndUpdate) {
  const std::string long_text(1500, 'L');
  Run("INSERT INTO g VALUES (1, 'short'); INSERT INTO g VALUES (2, NULL)");
  RunWithText("INSERT INTO g VALUES (3, ?)", long_text);
  EXPECT_EQ(TableRows("g"),
            TSqlTextRows({"1|short", "2|null", "3|" + long_text}));
  // A shorter value replaces the whole BLOB; NULL empties it, and an empty
  // BLOB holds no block, which reads as NULL.
  Run("UPDATE g SET m = 'tiny' WHERE n = 3; UPDATE g SET m = NULL WHERE n = 1");
  RunWithText("UPDATE g SET m = ? WHERE n = 2", long_text + "!");
  EXPECT_EQ(TableRows("g"), TSqlTextRows({"1|null", "2|" + long_text + "!", "3|tiny"}));
}

TEST_F(SqlBlobWritesTest, InsertSelectCopiesMemos) {
  const std::string long_text(700, 'c');
  RunWithText("INSERT INTO g VALUES (1, ?)", long_text);
  Run("INSERT INTO g VALUES (2, NULL); CREATE TABLE h (n INTEGER, m MEMO);"
      "INSERT INTO h SELECT n, m FROM g");
  EXPECT_EQ(TableRows("h"), TSqlTextRows({"1|" + long_text, "2|null"}));
  Run("UPDATE h SET m = m + 'x' WHERE n = 1");
  EXPECT_EQ(Run("SELECT m FROM h WHERE n = 1"), TSqlTextRows({long_text + "x"}));
}

}  // namespace
}  // namespace kura
