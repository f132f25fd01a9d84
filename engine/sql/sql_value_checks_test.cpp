// INSERT and UPDATE bind their columns and check their constant values when
// they are prepared, before any row is read or written.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/date_time.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "engine/sql/sql_model.h"
#include "engine/sql/sql_value_checks.h"
#include "engine/sql/testing/sql_table_fixture.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

using testing::TSqlTextRows;

// Exercises what preparing and executing INSERT and UPDATE refuse, and what they store when
// nothing is refused. Each test starts from a new fixture whose constructor makes table f and one
// row, so expected rows and counts include that row. Refusals at preparation go through
// PrepareError, which never executes; refusals by execution are caught from Run or Execute. After
// refusing, the tests read f again to show that its rows are as before.
class SqlValueChecksTest : public testing::SqlTableTest {
 protected:
  SqlValueChecksTest() {
    // The row names neither s nor m, so s takes its default; that is where the "1|dflt" expected
    // below comes from.
    Run("CREATE TABLE f (n INTEGER NOT NULL, s VARCHAR(4) DEFAULT 'dflt', dt DATE, m MEMO);"
        "INSERT INTO f (n, dt) VALUES (1, '2024-03-01')");
  }

  // The message that preparing the text raises, "" when it prepares.
  std::string PrepareError(const std::string& sql) {
    // The statement is prepared and dropped without Execute, so a message returned here cannot
    // come from reading or writing a row.
    try {
      TQueryStatement statement(&Directory());
      statement.Prepare(sql);
    } catch (const EKuraEngineError& e) {
      return e.Message;
    }
    return "";
  }
};

TEST_F(SqlValueChecksTest, ValuesAreRefusedAtPreparation) {
  // The messages are compared whole, so their wording is fixed here too. f has four columns, which
  // is why INSERT INTO f VALUES (2, 'a') fails on the count although both values would suit n and
  // s.
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"INSERT INTO f (n) VALUES ('one')",
       "Type mismatch between column 'n' and constant ''one'' in update values"},
      {"UPDATE f SET n = 'one'",
       "Type mismatch between column 'n' and constant ''one'' in update values"},
      {"UPDATE f SET s = 5", "Type mismatch between column 's' and constant '5' in update values"},
      {"INSERT INTO f (n, dt) VALUES (2, 'abc')",
       "Date, time, or timestamp expression expected, instead found 'abc' in update values"},
      {"INSERT INTO f (n, nosuch) VALUES (2, 1)",
       "Invalid column name 'nosuch' or table correlation name '' specified in table columns"},
      {"UPDATE f SET x.n = 1",
       "Invalid column name 'x.n' or table correlation name 'x' specified in table columns"},
      {"INSERT INTO f (n) VALUES (2, 3)", "The number of values must match the number of table columns"},
      {"INSERT INTO f VALUES (2, 'a')", "The number of values must match the number of table columns"},
      {"INSERT INTO f (n, s) SELECT n FROM f",
       "The number of values must match the number of table columns"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareError(c.sql), c.message) << c.sql;
  // Several cases are UPDATEs without WHERE, which would have changed this row had they run.
  EXPECT_EQ(Run("SELECT n, s FROM f"), TSqlTextRows({"1|dflt"}));
}

TEST_F(SqlValueChecksTest, DefaultsRequiredFieldsAndDates) {
  Run("INSERT INTO f (n, dt) VALUES (2, '2024-03-02'); UPDATE f SET dt = '2024-12-31' WHERE n = 1");
  EXPECT_EQ(Run("SELECT n, s FROM f WHERE dt = '2024-12-31' OR dt = '2024-03-02' ORDER BY n"),
            TSqlTextRows({"1|dflt", "2|dflt"}));
  // The required n is left out: the engine refuses the row when it is posted.
  EXPECT_EQ(RaisedCode([&] { Run("INSERT INTO f (s) VALUES ('x')"); }), KURA_REQDERR);
  // The constructor's row and n = 2 remain; the refused row added nothing.
  EXPECT_EQ(Run("SELECT COUNT(*) FROM f"), TSqlTextRows({"2"}));
  // Every column in field order when none is named; NULL and a parameter
  // pass the check.
  TQueryStatement statement(&Directory());
  // The four values fall to n, s, dt and m in turn. The explicit NULL for s must stay NULL and not
  // become 'dflt', as the row read back shows.
  statement.Prepare("INSERT INTO f VALUES (3, NULL, ?, NULL)");
  TParamValue date;
  TDataCursor* result = nullptr;
  statement.Execute(result, {date});
  EXPECT_EQ(Run("SELECT n, s, dt FROM f WHERE n = 3"), TSqlTextRows({"3|null|null"}));
}

TEST_F(SqlValueChecksTest, NoAutoIncStoresTheValueGiven) {
  // The id that the first INSERT stores is not looked at, because the UPDATE replaces it with 90.
  // The ids 70 and 90 are the ones given under NOAUTOINC.
  Run("CREATE TABLE k (id AUTOINC, s VARCHAR(3));"
      "INSERT INTO k (id, s) VALUES (50, 'a');"
      "INSERT INTO k (id, s) VALUES (70, 'b') NOAUTOINC;"
      "UPDATE k SET id = 90 WHERE s = 'a' NOAUTOINC");
  EXPECT_EQ(Run("SELECT id, s FROM k ORDER BY s"), TSqlTextRows({"90|a", "70|b"}));
}

// A statement run without the query component refuses the same parameter
// values, naming each by its place among the markers; nothing is written.
TEST_F(SqlValueChecksTest, ParameterValuesNoColumnMayHoldAreRefusedByPlace) {
  const auto text = [](const std::string& bytes) {
    TParamValue value;
    value.FieldType = kFieldTypeString;
    value.IsNull = false;
    value.Value.assign(bytes.begin(), bytes.end());
    value.Value.push_back(0);
    return value;
  };
  // The size picks the stored form: 8 bytes are written as a large integer and 4 as an integer.
  // Any other size would leave the zeros from resize.
  const auto fixed = [](std::uint8_t type, std::int64_t stored, std::size_t size) {
    TParamValue value;
    value.FieldType = type;
    value.IsNull = false;
    value.Value.resize(size);
    if (size == 8) PutStoredLargeInt(value.Value.data(), stored);
    if (size == 4) PutStoredInteger(value.Value.data(), static_cast<std::int32_t>(stored));
    return value;
  };
  TParamValue nan = fixed(kFieldTypeFloat, 0, 8);
  PutStoredFloat(nan.Value.data(), std::nan(""));
  // In CP932 the byte 0x95 opens a two-byte character, so "ab\x95" ends in half of one, while 0x95
  // 0x5C is whole. 0x85 0x40 has the form of a pair but no character assigned.
  const struct {
    TParamValue value;
    const char* fault;
  } cases[] = {
      {text("ab\x95"), "is not CP932 text"},
      {text("\x85\x40"), "is not CP932 text"},
      {text("\x95\x5C"), ""},
      {nan, "is not a number"},
      {fixed(kFieldTypeDate, 0, 4), "is not a date"},
      {fixed(kFieldTypeTime, kMSecsPerDay, 4), "is not a time"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParamValueFault(c.value), c.fault);
  }
  TQueryStatement statement(&Directory());
  statement.Prepare("INSERT INTO f (n, s) VALUES (?, ?)");
  TDataCursor* result = nullptr;
  try {
    statement.Execute(result, {testing::IntegerParam(2), text("a\x95")});
    // Without this the test would pass when Execute raises nothing.
    ADD_FAILURE() << "executed";
  } catch (const EKuraEngineError& e) {
    // Places count from 1: the integer is parameter 1 and the cut text parameter 2.
    EXPECT_EQ(e.Message, "The value of parameter 2 is not CP932 text");
  }
  EXPECT_EQ(TableRows("f").size(), 1u);
}

}  // namespace
}  // namespace kura
