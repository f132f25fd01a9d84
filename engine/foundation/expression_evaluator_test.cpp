#include "engine/foundation/expression_evaluator.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/sql_engine_hooks.h"
#include "engine/foundation/testing/expression_records.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

// One expression and its value in printed form. Texts print with their quotes, so a NULL result
// and the text 'NULL' cannot be mistaken for each other.
struct TCase {
  const char* text;
  const char* value;
};

// All cases share one table and one record, so a case must not depend on what an earlier one did.
// A failed case prints its expression and the rest still run.
void ExpectValues(std::initializer_list<TCase> cases) {
  TTestRecordContext table = SampleTestTable();
  const TTestRecord record = SampleTestRecord(table);
  for (const TCase& c : cases) EXPECT_EQ(EvaluateTestText(c.text, table, record), c.value) << c.text;
}

// An empty text result counts as NULL: trimming every x from 'xxx', or replacing all of 'banana'
// with nothing. POS in a NULL text still gives 0. OCCURS counts matches that do not overlap, so
// 'aa' is found twice in 'aaaa', not three times. Replaced text is not searched again, or
// replacing 'a' with 'a' would not end.
TEST(ExpressionEvaluator, Functions) {
  // Halves round away from zero, 2.5 to 3 and -2.5 to -3. Weekdays run from Monday as 1 to Sunday
  // as 7, and 2024-02-04 is a Sunday. Weeks follow the ISO rule, by which 2021-01-03 still lies in
  // week 53 of the year before. With a single record an aggregate gives back its argument, hence
  // 'abc' for COUNT(Name).
  ExpectValues({
      {"SUBSTRING('abcdef' FROM 3 FOR 2)", "'cd'"},
      {"SUBSTRING('abcdef' FROM 3)", "'cdef'"},
      {"SUBSTRING('abcdef' FROM 0 FOR 2)", "'ab'"},
      {"SUBSTRING('abcdef' FROM 5 FOR 10)", "'ef'"},
      {"SUBSTRING('abcdef' FROM 10)", "NULL"},
      {"SUBSTRING('abcdef' FROM 2 FOR 0)", "NULL"},
      {"SUBSTRING('abcdef' FROM 10 FOR 2)", "NULL"},
      {"SUBSTRING(NullName FROM 1)", "NULL"},
      // A double-byte character is never cut in half.
      {"SUBSTRING('ア予算' FROM 1 FOR 2)", "'ア'"},
      {"TRIM(BOTH 'x' FROM 'xxaxx')", "'a'"},
      {"TRIM(LEADING 'x' FROM 'xxaxx')", "'axx'"},
      {"TRIM(TRAILING 'x' FROM 'xxaxx')", "'xxa'"},
      {"TRIM(BOTH 'x' FROM 'xxx')", "NULL"},
      {"POS('b' IN 'abcb')", "2"},
      {"POS('z' IN 'abc')", "0"},
      {"POS('b' IN NullName)", "0"},
      {"OCCURS('aa' IN 'aaaa')", "2"},
      {"OCCURS('' IN 'abc')", "0"},
      {"REPLACE('a' WITH 'a' IN 'banana')", "'banana'"},
      {"REPLACE('an' WITH 'AN' IN 'banana')", "'bANANa'"},
      {"REPLACE('na' WITH 'NNN' IN Name + 'nana')", "'abcNNNNNN'"},
      {"REPLACE('banana' WITH '' IN 'banana')", "NULL"},
      {"LENGTH('abc')", "3"},
      {"LENGTH(Note)", "9"},
      {"LENGTH(NullName)", "NULL"},
      {"UPPER(Name)", "'ABC'"},
      {"LOWER('ABC予')", "'abc予'"},
      {"UPPER(NullName)", "NULL"},
      {"CAST('123' AS INTEGER)", "123"},
      {"CAST('x' AS INTEGER)", "NULL"},
      {"CAST('abcdef' AS CHAR(3))", "'abc'"},
      {"CAST(Qty AS FLOAT)", "7"},
      {"CAST(Price AS DECIMAL(10, 2)) + Amount", "17.25"},
      {"CAST(NullQty AS CHAR(5))", "NULL"},
      {"EXTRACT(DAYOFWEEK FROM '2024-02-04')", "7"},
      {"EXTRACT(DAYOFWEEK FROM Day)", "3"},
      {"EXTRACT(DAYOFYEAR FROM '2024-02-01')", "32"},
      {"EXTRACT(WEEK FROM '2024-01-01')", "1"},
      {"EXTRACT(WEEK FROM '2021-01-03')", "53"},
      {"EXTRACT(YEAR FROM Day)", "2024"},
      {"EXTRACT(MONTH FROM Stamp)", "1"},
      {"EXTRACT(HOUR FROM Day)", "0"},
      {"EXTRACT(YEAR FROM At)", "0"},
      {"EXTRACT(MINUTE FROM Stamp)", "30"},
      {"EXTRACT(SECOND FROM '10:20:30')", "30"},
      {"EXTRACT(DAY FROM CAST(NullName AS DATE))", "NULL"},
      {"COALESCE(NullName, NullName, 'x')", "'x'"},
      {"COALESCE(NullQty, Qty, Two)", "7"},
      {"COALESCE(NullQty, NULL)", "NULL"},
      {"IFNULL(NullQty THEN 1 ELSE 2)", "1"},
      {"IFNULL(Qty THEN 1 ELSE 2)", "2"},
      {"IF(Flag THEN 'yes' ELSE 'no')", "'yes'"},
      {"IF(Qty > 10 THEN Price ELSE Qty)", "7"},
      {"IF(NullFlag THEN 1 ELSE 2)", "2"},
      {"ABS(-5)", "5"},
      {"ABS(Negative)", "3.5"},
      {"ABS(Word)", "65535"},
      {"ABS(-2.5)", "2.5"},
      {"ABS(NullQty)", "NULL"},
      {"ROUND(2.5)", "3"},
      {"ROUND(-2.5)", "-3"},
      {"ROUND(Price / 3 TO 2)", "2.33"},
      {"ROUND(Amount4 TO 2)", "1"},
      {"ROUND(Negative TO 0)", "-4"},
      {"SUM(Qty)", "7"},
      {"COUNT(Name)", "'abc'"},
      {"LASTAUTOINC('Ledger')", "0"},
      {"TEXTSEARCH('memo' IN Note)", "False"},
      {"TEXTOCCURS('memo' IN Note)", "0"},
  });
}

// Texts are CP932: a cut never leaves half of a double-byte character, and
// a trail byte equal to an ASCII character ('\' in 表, 'A' in ア, 'c' in ツ)
// is never read as that character.
TEST(ExpressionEvaluator, TextFunctionsKeepDoubleByteCharactersWhole) {
  // Positions and lengths count bytes. The three characters of '表表表' start at bytes 1, 3 and 5, so
  // FROM 2 FOR 2 covers bytes 2 and 3 and yields the second character, while FROM 2 FOR 1 covers
  // only a trail byte and yields NULL. CHAR(3) likewise holds one such character, since a second
  // would need byte 4.
  ExpectValues({
      // A character belongs to the range its first byte lies in.
      {"SUBSTRING('表表表' FROM 2)", "'表表'"},
      {"SUBSTRING('表表表' FROM 1 FOR 1)", "'表'"},
      {"SUBSTRING('表表表' FROM 2 FOR 2)", "'表'"},
      {"SUBSTRING('表表表' FROM 2 FOR 1)", "NULL"},
      {"SUBSTRING('表表表' FROM 6)", "NULL"},
      {"SUBSTRING('a表b' FROM 1 FOR 2)", "'a表'"},
      {"SUBSTRING('a表b' FROM 3)", "'b'"},
      {"SUBSTRING('ア予算' FROM 3 FOR 4)", "'予算'"},
      // The trim character may be one double-byte character.
      {"TRIM(TRAILING '費' FROM '交通費費')", "'交通'"},
      {"TRIM(LEADING '費' FROM '費用費')", "'用費'"},
      {"TRIM(BOTH '表' FROM '表申表')", "'申'"},
      {"TRIM(BOTH 'ア' FROM 'アイア')", "'イ'"},
      {"TRIM(BOTH '費' FROM '費費')", "NULL"},
      {"TRIM(TRAILING '\\' FROM '表\\\\')", "'表'"},
      {"TRIM(LEADING 'A' FROM 'Aア')", "'ア'"},
      {"TRIM(TRAILING 'A' FROM 'アA')", "'ア'"},
      {"CAST('表表' AS CHAR(3))", "'表'"},
      {"CAST('a表' AS CHAR(2))", "'a'"},
      {"UPPER('aヂツb')", "'AヂツB'"},
      {"LOWER('AアイB')", "'aアイb'"},
  });
}

// These predicates answer True or False even for a NULL operand, and the NOT form is the plain
// opposite. NULL equals NULL here, which is why NullQty IN (1, NULL) holds.
TEST(ExpressionEvaluator, Predicates) {
  ExpectValues({
      {"Name LIKE 'a%'", "True"},
      {"Name LIKE 'A%'", "False"},
      {"Name LIKE '_b_'", "True"},
      {"NullName LIKE '%'", "False"},
      {"NullName NOT LIKE 'x'", "True"},
      {"Name NOT LIKE 'x%'", "True"},
      {"Qty IN (1, 7)", "True"},
      {"Qty NOT IN (1, 7)", "False"},
      {"Qty IN (7.0)", "True"},
      {"NullQty IN (1, 2)", "False"},
      {"NullQty NOT IN (1, 2)", "True"},
      {"NullQty IN (1, NULL)", "True"},
      {"Day IN ('2024-01-31')", "True"},
      {"Qty BETWEEN 1 AND 10", "True"},
      {"Qty BETWEEN 8 AND 10", "False"},
      {"Qty NOT BETWEEN 8 AND 10", "True"},
      {"NullQty NOT BETWEEN 1 AND 3", "True"},
      {"Name BETWEEN 'a' AND 'b'", "True"},
  });
}

// Read counts make the order of evaluation visible, since the value alone would be the same if
// every operand were evaluated.
TEST(ExpressionEvaluator, AndOrBetweenAndChoicesEvaluateOnlyWhatTheyNeed) {
  TTestRecordContext table = SampleTestTable();
  const TTestRecord record = SampleTestRecord(table);
  // `read` names a column that must have been read at least once, `unread` one that must not have
  // been read at all. An empty `unread` marks a case that needs both of its operands.
  const struct {
    const char* text;
    const char* value;
    const char* read;
    const char* unread;
  } cases[] = {
      // The right operand is evaluated first; it alone decides here.
      {"Qty = 7 AND Zero = 1", "False", "Zero", "Qty"},
      {"Qty = 1 OR Zero = 0", "True", "Zero", "Qty"},
      {"Qty = 7 AND Zero = 0", "True", "Qty", ""},
      // BETWEEN reads the high bound only when the low one holds.
      {"Zero BETWEEN Qty AND Two", "False", "Qty", "Two"},
      {"Qty BETWEEN Zero AND Two", "False", "Two", ""},
      {"Qty IN (Qty, Two)", "True", "Qty", "Two"},
      {"IF(Flag THEN Qty ELSE Two)", "7", "Qty", "Two"},
      {"IFNULL(NullQty THEN Qty ELSE Two)", "7", "Qty", "Two"},
      {"COALESCE(NullQty, Qty, Two)", "7", "Qty", "Two"},
  };
  for (const auto& c : cases) {
    // Counts left from the case before would make an unread column look read.
    table.ResetReads();
    EXPECT_EQ(EvaluateTestText(c.text, table, record), c.value) << c.text;
    EXPECT_GT(table.Reads(c.read), 0) << c.text << ": " << c.read;
    if (*c.unread != '\0') {
      EXPECT_EQ(table.Reads(c.unread), 0) << c.text << ": " << c.unread;
    }
  }
  // A NULL right operand holding zero ends AND with that NULL (boolean
  // columns left as they are, not rewritten into comparisons).
  table.ResetReads();
  const TExpTreeHolder tree =
      CheckedTestExpression("Flag AND NullFlag", &table, {.Rewrite = false});
  const TExpTreeHolder result(EvaluateExpression(tree.get(), record.data(), &table, 0, 0));
  EXPECT_EQ(NodeValueText(*result), "NULL");
  // Flag is the left operand, so its count of 0 shows that the right one alone ended the AND.
  EXPECT_EQ(table.Reads("Flag"), 0);
}

// The tree has children and column nodes, while its value must come back as a single constant of
// the comparison's own type.
TEST(ExpressionEvaluator, ResultIsAChildlessConstantWithTheNodesType) {
  TTestRecordContext table = SampleTestTable();
  const TTestRecord record = SampleTestRecord(table);
  const TExpTreeHolder tree = CheckedTestExpression("Qty + 1 > Two", &table);
  // The holder takes over the result node, which EvaluateExpression hands to its caller to give
  // back.
  const TExpTreeHolder result(EvaluateExpression(tree.get(), record.data(), &table, 0, 0));
  EXPECT_EQ(result->Kind, kKindConstant);
  EXPECT_EQ(result->DataType, kFieldTypeBoolean);
  EXPECT_EQ(result->Left, nullptr);
  EXPECT_EQ(result->Right, nullptr);
  EXPECT_TRUE(result->Arguments.empty());
  // The tree itself is left as it was.
  EXPECT_EQ(tree->Left->Kind, kKindBinary);
  // The column under Qty + 1 must still be a column: the same tree is evaluated for record after
  // record, so a value stored in it would stick.
  EXPECT_EQ(tree->Left->Left->Kind, kKindColumn);
}

TEST(ExpressionEvaluator, ColumnsWithoutAnOwner) {
  TTestRecordContext table = SampleTestTable();
  // The checker gets the table so that Qty resolves to a column; only the evaluation below goes
  // without an owner.
  const TExpTreeHolder tree = CheckedTestExpression("Qty = 1", &table);
  try {
    TExpTreeHolder result(EvaluateExpression(tree.get(), nullptr, nullptr, 0, 0));
    FAIL() << "no error";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_SQLPARSE);
    EXPECT_EQ(e.Message, "Internal error: Column 'Qty' specified illegally");
  }
  // A quoted text that named a column keeps its text.
  const TExpTreeHolder quoted =
      CheckedTestExpression("'City'", &table, {.Rewrite = false, .QuotedNames = true});
  // The fallback to the text applies to column nodes only, so the test has no meaning unless the
  // checker really turned 'City' into one.
  ASSERT_EQ(quoted->Kind, kKindColumn);
  const TExpTreeHolder result(EvaluateExpression(quoted.get(), nullptr, nullptr, 0, 0));
  EXPECT_EQ(NodeValueText(*result), "'City'");
}

// An owner with a table of its own behind LASTAUTOINC and a text index
// behind TEXTSEARCH, as an SQL query or a filter's cursor has.
class TSearchingTable : public TTestRecordContext {
 public:
  // Starts as a copy of the sample table, so the sample columns can be read as in the other tests.
  TSearchingTable() : TTestRecordContext(SampleTestTable()) {}
  // The handle is really the address of the stored name. The evaluator only has to pass it back,
  // so it need not point to a real source table.
  TSourceTable* CreateSourceTable(std::string_view table_name) override {
    created.emplace_back(table_name);
    return reinterpret_cast<TSourceTable*>(&created.back());
  }
  // Gives 41 only for the handle made last, so that number in a result proves the handle came back
  // unchanged. CreateSourceTable must have run first, as back() needs an element.
  std::uint32_t AutoIncCounter(TSourceTable* source_table) override {
    return reinterpret_cast<std::string*>(source_table) == &created.back() ? 41 : 0;
  }
  // Serves both text functions: TEXTOCCURS asks for the count and gets 3, TEXTSEARCH only needs a
  // value other than 0. The expectations check that the column node and its text from the record
  // both arrive.
  std::int32_t TextSearch(const TExpToken& column, std::string_view search_text,
                          std::string_view column_text, bool count_occurrences) override {
    EXPECT_EQ(column.ColumnName, "Note");
    EXPECT_EQ(column_text, "memo text");
    if (search_text != "memo") return 0;
    return count_occurrences ? 3 : 1;
  }
  // A deque, because adding at its end leaves the addresses of earlier elements valid, and those
  // addresses are the handles.
  std::deque<std::string> created;
};

TEST(ExpressionEvaluator, TableFunctionsGoThroughTheOwner) {
  TSearchingTable table;
  const TTestRecord record = SampleTestRecord(table);
  EXPECT_EQ(EvaluateTestText("LASTAUTOINC('Ledger')", table, record), "41");
  // Fatal on failure, since the next line calls back(), which needs an element.
  ASSERT_EQ(table.created.size(), 1u);
  EXPECT_EQ(table.created.back(), "Ledger");
  EXPECT_EQ(EvaluateTestText("TEXTSEARCH('memo' IN Note)", table, record), "True");
  EXPECT_EQ(EvaluateTestText("TEXTSEARCH('other' IN Note)", table, record), "False");
  EXPECT_EQ(EvaluateTestText("TEXTOCCURS('memo' IN Note)", table, record), "3");
}

// The SQL engine's sub-select as the evaluator sees it: the condition it
// gets and the rows that remain.
struct TFakeSubQuery {
  // `rows` are the values the sub-select would return, `visible` the number left after the latest
  // filter, and `filters` how often a filter was applied.
  std::vector<std::int32_t> rows;
  std::uint32_t visible = 0;
  int filters = 0;
};

TEST(ExpressionEvaluator, InSubSelectFiltersTheSubQuery) {
  TTestRecordContext table = SampleTestTable();
  const TTestRecord record = SampleTestRecord(table);
  TFakeSubQuery query{{1, 7, 9}};
  // The tree is checked as an ordinary list predicate, then turned by hand into its sub-select
  // form, so no SQL parser is needed.
  TExpTreeHolder tree = CheckedTestExpression("Qty IN (1)", &table);
  tree->Code = kPredInSelect;
  // The constant 1 must be freed before its slot is overwritten, or nothing would refer to it any
  // more.
  FreeExpressionTree(tree->Arguments[1]);
  TExpToken* select = NewExpToken();
  select->Kind = kKindSubSelect;
  select->DataType = kFieldTypeInteger;
  select->SetValueSize(4);
  select->SubQuery = reinterpret_cast<TDataQuery*>(&query);
  tree->Arguments[1] = select;

  // With no hooks installed there is nothing to run the sub-select, and evaluation raises an error
  // instead of answering False.
  EXPECT_THROW(TExpTreeHolder(EvaluateExpression(tree.get(), record.data(), &table, 0, 0)),
               EKuraEngineError);

  TSqlEngineHooks hooks;
  // The condition arrives as value = column: the left side holds the record's own value, already
  // computed, the right side the sub-select's column. With Qty at 7 and rows 1, 7 and 9, one row
  // stays visible.
  hooks.ApplySubSelectFilter = [](TDataQuery* q, TExpToken* condition) {
    auto* sub = reinterpret_cast<TFakeSubQuery*>(q);
    ++sub->filters;
    EXPECT_EQ(condition->Code, kOpEqual);
    EXPECT_EQ(condition->Right->Kind, kKindColumn);
    const std::int32_t wanted = GetStoredInteger(condition->Left->Value.data());
    // The same query is filtered again on each evaluation, so the count has to start over.
    sub->visible = 0;
    for (std::int32_t row : sub->rows) sub->visible += row == wanted ? 1 : 0;
  };
  // The predicate is decided by this count alone: IN holds when any row is left.
  hooks.ResultRecordCount = [](TDataQuery* q) {
    return reinterpret_cast<TFakeSubQuery*>(q)->visible;
  };
  // Only the address of the local object is handed over, so it must stay alive until the hooks are
  // removed at the end.
  InstallSqlEngineHooks(&hooks);
  const auto evaluate = [&]() {
    const TExpTreeHolder result(EvaluateExpression(tree.get(), record.data(), &table, 0, 0));
    return NodeValueText(*result);
  };
  EXPECT_EQ(evaluate(), "True");
  // No row equals 7 now, so the count drops to 0, IN fails, and NOT IN on the same rows holds.
  query.rows = {1, 2};
  EXPECT_EQ(evaluate(), "False");
  tree->Code = kPredNotInSelect;
  EXPECT_EQ(evaluate(), "True");
  // One filter per evaluation, so the sub-select is asked anew each time. The evaluation that
  // threw came before the hooks and adds nothing.
  EXPECT_EQ(query.filters, 3);
  // `hooks` ends with this test, and later tests would otherwise call through a dangling pointer.
  InstallSqlEngineHooks(nullptr);
}

}  // namespace
}  // namespace kura
