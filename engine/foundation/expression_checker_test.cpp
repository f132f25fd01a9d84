/*
 * Runs small SQL expressions through the type checker and compares what comes back with
 * written-out expectations. Most tests are tables of rows: a helper parses and checks each text
 * against the sample table, and the test then looks at the refusal message, the type fields of the
 * root node or the shape of the tree. Two tests call CheckExpressionTypes directly, because they
 * need the whole exception or a tree built by hand. The last test also installs SQL engine hooks,
 * which live outside the checker's arguments and have to be removed again before the test ends.
 */
#include "engine/foundation/expression_checker.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/sql_engine_hooks.h"
#include "engine/foundation/testing/expression_records.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

// DescribeTree yields CP932 text, so it is converted before it is compared with the UTF-8 literals
// of the tables.
std::string Describe(const TExpToken* tree) { return platform::Cp932ToUtf8(DescribeTree(tree)); }

// Messages are compared whole, so a changed word, quote or blank in the checker fails the row. The
// function name is reported in capitals however it was typed: lower(Qty) is refused as LOWER. A
// column without a qualifier reports an empty correlation name, while X.Nobody reports 'X'.
TEST(ExpressionChecker, RefusalsCarryTheirMessages) {
  TTestRecordContext table = SampleTestTable();
  // The usual tail of a refusal, ending with the statement text. Rows that do not append it spell
  // out a message that places the statement text differently, such as the scale and non-NULL
  // refusals.
  const std::string in = " in filter expression";
  // Limits are tried just outside their range: CHAR(0) and CHAR(251) around 1 to 250, ROUND places
  // 33 above 32, scale 5 above 4. CHAR(1.5) fails earlier, with the shorter message about not
  // being an integer. COALESCE(NULL, 'x') has a non-NULL argument but is refused because
  // neighbours are compared, and a leading NULL does not match a string. IFNULL(Qty THEN NULL ELSE
  // NULL) shows that the tested value Qty does not count as the required non-NULL alternative.
  const struct {
    const char* text;
    // A std::string because most rows build it by appending the common tail; the expression itself
    // stays a plain literal.
    std::string message;
  } cases[] = {
      {"Nobody = 1", "Invalid column name 'Nobody' or table correlation name '' specified in filter expression"},
      {"X.Nobody = 1", "Invalid column name 'Nobody' or table correlation name 'X' specified in filter expression"},
      {"-Word > 1", "Type mismatch between '-' operator and 'Word'" + in},
      {"NOT Qty", "Type mismatch between 'NOT' operator and 'Qty'" + in},
      {"Name = 1", "Type mismatch between column 'Name' and constant '1'" + in},
      {"Qty + 1 = Name", "Type mismatch between expression '+' and column 'Name'" + in},
      {"UPPER(Name) = Qty", "Type mismatch between function 'UPPER' and column 'Qty'" + in},
      {"Flag > Flag", "Type mismatch between column 'Flag' and column 'Flag'" + in},
      {"Day = 'not a date'", "Date, time, or timestamp expression expected, instead found 'not a date'" + in},
      {"SUBSTRING(Qty FROM 1) = 'a'", "Expression argument of SUBSTRING function must be a string or memo" + in},
      {"SUBSTRING(Name FROM 'a') = 'a'", "FROM argument of SUBSTRING function must be an integer value" + in},
      {"SUBSTRING(Name FROM 1 FOR 1.5) = 'a'", "FOR argument of SUBSTRING function must be an integer value" + in},
      {"UPPER(Qty) = 'a'", "Type mismatch between UPPER function and function argument" + in},
      {"lower(Qty) = 'a'", "Type mismatch between LOWER function and function argument" + in},
      {"REPLACE('a' WITH 'b' IN Qty) = 'a'", "IN argument of REPLACE function must be a string or memo" + in},
      {"REPLACE(1 WITH 'b' IN Name) = 'a'", "Type mismatch between REPLACE function and search string argument" + in},
      {"POS('a' IN Qty) = 1", "Type mismatch between POS function and IN argument" + in},
      {"OCCURS(1 IN Name) = 1", "Type mismatch between OCCURS function and search string argument" + in},
      {"TRIM(BOTH 'a' FROM Qty) = 'a'", "FROM argument of TRIM function must be a string or memo" + in},
      {"TRIM(BOTH 'ab' FROM Name) = 'a'", "Trim character argument of TRIM function must be a single character constant" + in},
      {"TRIM(BOTH '費費' FROM Name) = 'a'", "Trim character argument of TRIM function must be a single character constant" + in},
      {"TRIM(BOTH '費a' FROM Name) = 'a'", "Trim character argument of TRIM function must be a single character constant" + in},
      {"LENGTH(Qty) = 1", "Type mismatch between LENGTH function and function argument" + in},
      {"CAST(Day AS INTEGER) = 1", "Type mismatch between column 'Day' and AS argument" + in},
      {"CAST(Name AS CHAR(0)) = 'a'", "Length argument must be an integer greater than 0 and less than or equal to 250" + in},
      {"CAST(Name AS CHAR(251)) = 'a'", "Length argument must be an integer greater than 0 and less than or equal to 250" + in},
      {"CAST(Name AS CHAR(1.5)) = 'a'", "Length argument must be an integer" + in},
      {"CAST(Price AS DECIMAL(10, 5)) = 1", "Scale argument must be an integer less than or equal to 4 but greater than or equal to 0 for the BCD data type filter expression"},
      {"CAST(Name AS BLOB(1, 4)) = 'a'", "BLOB type argument must be an integer with a value of 1,2,3,5, or 7" + in},
      {"EXTRACT(YEAR FROM Qty) = 1", "FROM argument of EXTRACT function must be a date, time, or timestamp" + in},
      {"EXTRACT(YEAR FROM 'no date') = 1", "FROM argument of EXTRACT function must be a date, time, or timestamp" + in},
      {"IF(Qty THEN 1 ELSE 2) = 1", "First expression argument of IF function must be a boolean type" + in},
      {"IF(Flag THEN 1 ELSE 'a') = 1", "Type mismatch between IF expression arguments" + in},
      {"COALESCE(NULL, 'x') = 'x'", "Type mismatch between COALESCE expression arguments" + in},
      {"COALESCE(NULL, NULL) = 'x'", "At least one of the COALESCE expression arguments in filter expression must be a non-NULL value"},
      {"IFNULL(Qty THEN NULL ELSE NULL) = 1", "At least one of the IFNULL expression arguments in filter expression must be a non-NULL value"},
      {"ABS(Name) = 1", "Expression argument of ABS function must be an integer, floating-point, or BCD type" + in},
      {"ROUND(Qty) = 1", "Expression argument of ROUND function must be a floating-point or BCD type" + in},
      {"ROUND(Price TO Qty) = 1", "Decimal places argument of ROUND function must be an integer constant" + in},
      {"ROUND(Price TO 33) = 1", "Decimal places argument of ROUND function must be an integer constant between 0 and 32" + in},
      {"TEXTSEARCH(1 IN Name)", "Type mismatch between TEXTSEARCH function and search text function argument" + in},
      {"TEXTSEARCH(City IN Name)", "TEXTSEARCH search text function argument must be a string constant" + in},
      {"TEXTOCCURS('a' IN 'b') = 1", "TEXTOCCURS function column argument must be a valid column name" + in},
      {"TEXTOCCURS('a' IN Qty) = 1", "Type mismatch between TEXTOCCURS function and column function argument" + in},
      {"LASTAUTOINC(1) = 1", "Type mismatch between LASTAUTOINC function and table name function argument" + in},
      {"IDENT_CURRENT(Name) = 1", "IDENT_CURRENT table name function argument must be a string constant" + in},
      {"Qty LIKE 'a%'", "Type mismatch between LIKE operator and expression 'Qty'" + in},
      {"Name NOT LIKE 1", "Type mismatch between NOT LIKE operator and expression '1'" + in},
      {"Qty IN (1, 'a')", "Type mismatch between IN operator and expression 'a'" + in},
      {"Day NOT BETWEEN '2024-01-01' AND 'soon'", "Date, time, or timestamp expression expected, instead found 'soon'" + in},
      {"Name BETWEEN 'a' AND 3", "Type mismatch between BETWEEN operator and expression '3'" + in},
  };
  // A non-fatal check, so one wrong message does not hide the rows after it. The expression is
  // printed to identify the failing row.
  for (const auto& c : cases) EXPECT_EQ(CheckErrorMessage(c.text, &table), c.message) << c.text;
}

// Calls the checker directly, since the error code, database and table are fields of the exception
// and not part of the message text.
TEST(ExpressionChecker, ErrorsCarryTheCallersCodeAndNames) {
  TTestRecordContext table = SampleTestTable();
  TExpTreeHolder tree = ParseTestExpression("Nobody = 1", kAllowExtendedPredicates);
  try {
    // The root has no parent, hence nullptr. The names differ from each other, so swapped database
    // and table arguments would show up below.
    CheckExpressionTypes(KURA_INVALIDFILTER, "books", "Ledger", "filter expression", tree.get(),
                         nullptr, &table, {.Rewrite = false});
    // Reached only if the checker accepts the unknown column; FAIL records the failure and leaves
    // the test.
    FAIL() << "no error";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_INVALIDFILTER);
    EXPECT_EQ(e.Database, "books");
    EXPECT_EQ(e.Table, "Ledger");
  }
}

// Pins the four type fields the checker writes into the root node. SUM widens Integer to LargeInt
// (4 to 8 bytes) but leaves SmallInt and Word sums at Integer, and AVG of an Integer is a Float.
// Differences of dates depend on the right side: Stamp - Stamp is a Float, Day - 1 stays a Date.
TEST(ExpressionChecker, ResultTypesOfFunctionsAndOperators) {
  TTestRecordContext table = SampleTestTable();
  const struct {
    const char* text;
    std::uint8_t type;
    // Rows that give a BLOB expect kSubTypeMemo, the others 0. One memo operand is enough: Name +
    // Note is a memo although Name is a string.
    std::uint8_t subtype;
    // Strings count one byte more than their length, so CHAR(12) gives 13, and a concatenation
    // counts that byte once: Name + City is 51 + 11 - 1 = 61. VARBYTES(7) has no such byte and
    // stays 7. SUBSTRING keeps the size of its source, 51, whatever FROM and FOR say. IF takes the
    // widest alternative, so City (11) beside Name (51) gives 51.
    std::uint32_t size;
    // Non-zero only for BCD results: it comes from the column (Amount has 2) or from the CAST
    // argument (3). The places argument of ROUND(Price TO 2) does not set it, because the result
    // is a Float.
    std::uint8_t scale;
  } cases[] = {
      {"SUM(Small)", kFieldTypeInteger, 0, 4, 0},
      {"SUM(Word)", kFieldTypeInteger, 0, 4, 0},
      {"SUM(Qty)", kFieldTypeLargeInt, 0, 8, 0},
      {"SUM(Amount)", kFieldTypeBCD, 0, 34, 2},
      {"AVG(Qty)", kFieldTypeFloat, 0, 8, 0},
      {"AVG(Stamp)", kFieldTypeTimestamp, 0, 8, 0},
      {"MAX(Id)", kFieldTypeInteger, 0, 4, 0},
      {"COUNT(Name)", kFieldTypeInteger, 0, 4, 0},
      {"UPPER(Note)", kFieldTypeBlob, kSubTypeMemo, 101, 0},
      {"LOWER(City)", kFieldTypeString, 0, 11, 0},
      {"SUBSTRING(Name FROM 2 FOR 3)", kFieldTypeString, 0, 51, 0},
      {"REPLACE('a' WITH 'b' IN Town)", kFieldTypeString, 0, 6, 0},
      {"TRIM(LEADING ' ' FROM Note)", kFieldTypeBlob, kSubTypeMemo, 101, 0},
      {"POS('a' IN Name)", kFieldTypeInteger, 0, 4, 0},
      {"LENGTH(Note)", kFieldTypeInteger, 0, 4, 0},
      {"CAST(Qty AS CHAR(12))", kFieldTypeString, 0, 13, 0},
      {"CAST(Name AS CHAR(12))", kFieldTypeString, 0, 13, 0},
      {"CAST(Qty AS DECIMAL(10, 3))", kFieldTypeBCD, 0, 34, 3},
      {"CAST(Qty AS VARBYTES(7))", kFieldTypeBytes, 0, 7, 0},
      {"CAST(Qty AS BLOB(1, 1))", kFieldTypeBlob, kSubTypeMemo, 4, 0},
      {"CAST(Day AS TIMESTAMP)", kFieldTypeTimestamp, 0, 8, 0},
      {"EXTRACT(DAY FROM '2024-02-03')", kFieldTypeInteger, 0, 4, 0},
      {"IF(Flag THEN City ELSE Name)", kFieldTypeString, 0, 51, 0},
      // A string of sizes 51, 11 and 6 gives 51.
      {"COALESCE(Name, City, Town)", kFieldTypeString, 0, 51, 0},
      {"COALESCE(Town, NULL)", kFieldTypeString, 0, 6, 0},
      {"IFNULL(Qty THEN Price ELSE 2.5)", kFieldTypeFloat, 0, 8, 0},
      {"ABS(Amount)", kFieldTypeBCD, 0, 34, 2},
      {"ROUND(Price TO 2)", kFieldTypeFloat, 0, 8, 0},
      {"TEXTOCCURS('a' IN Note)", kFieldTypeInteger, 0, 4, 0},
      {"LASTAUTOINC('Ledger')", kFieldTypeInteger, 0, 4, 0},
      {"Name + City", kFieldTypeString, 0, 61, 0},
      {"Name + Note", kFieldTypeBlob, kSubTypeMemo, 151, 0},
      {"Small * Word", kFieldTypeInteger, 0, 4, 0},
      {"Amount * 2", kFieldTypeBCD, 0, 34, 2},
      {"Stamp - Stamp", kFieldTypeFloat, 0, 8, 0},
      {"Day - 1", kFieldTypeDate, 0, 4, 0},
      {"-Small", kFieldTypeSmallInt, 0, 2, 0},
      {"+Word", kFieldTypeWord, 0, 2, 0},
      {"Qty IN (1, 2)", kFieldTypeBoolean, 0, 2, 0},
  };
  for (const auto& c : cases) {
    // The holder keeps the tree alive for the four checks below, which read the root node only.
    const TExpTreeHolder tree = CheckedTestExpression(c.text, &table);
    EXPECT_EQ(tree->DataType, c.type) << c.text;
    EXPECT_EQ(tree->SubType, c.subtype) << c.text;
    EXPECT_EQ(tree->ValueSize, c.size) << c.text;
    EXPECT_EQ(tree->Scale, c.scale) << c.text;
  }
}

// Covers the choice between column name and text when QuotedNames is on. A quoted text is first
// tried as a column; if the other side is a column as well, the right one goes back to being text,
// so a comparison keeps its plain meaning.
TEST(ExpressionChecker, QuotedTextsNameColumnsOnlyWhereTheyMust) {
  TTestRecordContext table = SampleTestTable();
  const struct {
    const char* text;
    const char* tree;
    // The kinds are checked besides the printed tree, since the evaluator's view of a node rests
    // on its Kind and not on how it is printed.
    std::uint8_t left_kind;
    std::uint8_t right_kind;
  } cases[] = {
      // 'City' is bound as a column, then turned back into text: Name is
      // compared with the text City.
      {"Name = 'City'", "=(Name,'City')", kKindColumn, kKindConstant},
      // Both quoted: the right one turns back.
      {"'City' = 'Town'", "=(City,'Town')", kKindColumn, kKindConstant},
      // One side alone: the text names the column.
      {"'Qty' > 5", ">(Qty,5)", kKindColumn, kKindConstant},
      // A text that names no column stays a text.
      {"Name = 'Smith'", "=(Name,'Smith')", kKindColumn, kKindConstant},
  };
  for (const auto& c : cases) {
    const TExpTreeHolder tree =
        CheckedTestExpression(c.text, &table, {.Rewrite = false, .QuotedNames = true});
    EXPECT_EQ(Describe(tree.get()), c.tree) << c.text;
    EXPECT_EQ(tree->Left->Kind, c.left_kind) << c.text;
    EXPECT_EQ(tree->Right->Kind, c.right_kind) << c.text;
  }
  // Without the quoted-name flag a text is never a column.
  const TExpTreeHolder plain = CheckedTestExpression("'Qty' = 'x'", &table);
  // Qty does exist in the sample table, so only the missing flag keeps this text a constant.
  EXPECT_EQ(plain->Left->Kind, kKindConstant);
}

// A date or time text takes its type from the operand it is compared with, and its value is stored
// in that type instead of as characters.
TEST(ExpressionChecker, TemporalTextsBecomeTypedConstants) {
  TTestRecordContext table = SampleTestTable();
  const TExpTreeHolder tree = CheckedTestExpression("Day = '2024-01-31'", &table);
  const TExpToken* constant = tree->Right;
  EXPECT_EQ(constant->DataType, kFieldTypeDate);
  // Four bytes is the size of a stored Date; the ten characters of the text would need more.
  EXPECT_EQ(constant->ValueSize, 4u);
  EXPECT_EQ(NodeValueText(*constant), "2024-01-31");

  // The text stands on the left here: the conversion works from either side of the comparison.
  const TExpTreeHolder reversed = CheckedTestExpression("'10:30' < At", &table);
  EXPECT_EQ(reversed->Left->DataType, kFieldTypeTime);
  EXPECT_EQ(NodeValueText(*reversed->Left), "10:30");

  const TExpTreeHolder listed =
      CheckedTestExpression("Stamp IN ('2024-01-31 10:00', '2024-02-01')", &table);
  // Argument 0 is the tested value Stamp, so the list starts at index 1.
  EXPECT_EQ(NodeValueText(*listed->Arguments[1]), "2024-01-31 10:00");
  // The second text has no time part and still becomes a Timestamp, because the type comes from
  // Stamp and not from the form of the text.
  EXPECT_EQ(listed->Arguments[2]->DataType, kFieldTypeTimestamp);

  // A text column beside a date is no literal and is refused, not rewritten.
  EXPECT_EQ(CheckErrorMessage("CURRENT_DATE = Name", &table),
            "Type mismatch between constant 'CURRENT_DATE' and column 'Name' in filter "
            "expression");
}

// Rewriting touches a Boolean term only where it serves as a condition. Under NOT, AND and OR each
// bare Flag is wrapped, while Qty = 1 is already a comparison and stays. IF is wrapped once from
// outside and its arguments are left alone, and the operands of Flag = Flag are not conditions.
TEST(ExpressionChecker, BooleanTermsStandingAloneBecomeComparisonsWithTrue) {
  TTestRecordContext table = SampleTestTable();
  const struct {
    const char* text;
    bool rewrite;
    const char* tree;
  } cases[] = {
      {"Flag", true, "=(Flag,True)"},
      {"NOT Flag", true, "NOT(=(Flag,True))"},
      {"Flag AND Qty = 1 OR Flag", true, "OR(AND(=(Flag,True),=(Qty,1)),=(Flag,True))"},
      {"IF(Flag THEN Flag ELSE Flag)", true, "=(IF(Flag,Flag,Flag),True)"},
      {"CAST(Qty AS BOOLEAN)", true, "=(CAST(Qty),True)"},
      {"Flag", false, "Flag"},
      {"Flag = Flag", true, "=(Flag,Flag)"},
  };
  for (const auto& c : cases) {
    const TExpTreeHolder tree = CheckedTestExpression(c.text, &table, {.Rewrite = c.rewrite});
    EXPECT_EQ(Describe(tree.get()), c.tree) << c.text;
    // The root is Boolean with or without the rewrite, so callers need not know which option was
    // used.
    EXPECT_EQ(tree->DataType, kFieldTypeBoolean) << c.text;
  }
  const TExpTreeHolder tree = CheckedTestExpression("Flag", &table, {.Rewrite = true});
  EXPECT_EQ(tree->Left->Kind, kKindColumn);
  // Wrapping puts a new level above the column, so its Parent link must lead to the comparison.
  EXPECT_EQ(tree->Left->Parent, tree.get());
  // The added True is a stored Boolean value, not the text that the printed tree shows.
  EXPECT_EQ(GetStoredBoolean(tree->Right->Value.data()), 1);
}

TEST(ExpressionChecker, WithoutResolverColumnsStayUnbound) {
  // The unbound column is untyped, which the right operand may be.
  const TExpTreeHolder tree = CheckedTestExpression("1 = Anything", nullptr);
  // Field number 0 marks a column that no resolver has bound.
  EXPECT_EQ(tree->Right->FieldNumber, 0);
  EXPECT_EQ(tree->DataType, kFieldTypeBoolean);
}

// A query of the SQL engine as far as type checking sees it.
struct TFakeQuery {
  // Returned by the SelectedColumnCount hook; the checker accepts exactly one column.
  int columns = 1;
  // Result of the BindSubSelectColumn hook; false makes the checker refuse the sub-select.
  bool bindable = true;
};

// The fake is no real TDataQuery, so the pointer must go back through FromQuery before anything
// reads it.
TDataQuery* AsQuery(TFakeQuery* query) { return reinterpret_cast<TDataQuery*>(query); }
TFakeQuery* FromQuery(TDataQuery* query) { return reinterpret_cast<TFakeQuery*>(query); }

TEST(ExpressionChecker, SubSelectsBindThroughTheSqlEngine) {
  TTestRecordContext table = SampleTestTable();
  // Builds Qty IN (SELECT ...) by hand and checks it, handing the tree to the caller or letting
  // the engine error through. Argument 0 is the tested value, argument 1 the sub-select node.
  const auto check = [&](TFakeQuery* query) {
    // Parsed only to obtain a Qty column node; the rest of this tree is thrown away.
    TExpTreeHolder tree = ParseTestExpression("Qty = 1", kAllowExtendedPredicates);
    // IN (SELECT ...) as the parser leaves it for the SQL engine.
    TExpTreeHolder in(NewExpToken());
    in->Kind = kKindPredicate;
    in->Code = kPredInSelect;
    in->Text = "IN";
    in->SetArgument(0, tree->Left);
    // The column now belongs to the predicate. Without clearing the link, both holders would own
    // the same node.
    tree->Left = nullptr;
    TExpToken* select = NewExpToken();
    select->Kind = kKindSubSelect;
    select->Text = "SELECT";
    select->SubQuery = AsQuery(query);
    in->SetArgument(1, select);
    CheckExpressionTypes(kTestParserErrorCode, "db", "T", "SQL statement", in.get(), nullptr,
                         &table, {.Rewrite = false});
    return in;
  };
  TFakeQuery query;
  try {
    // Runs before any hooks are installed, so it relies on no other test leaving some behind.
    check(&query);
    FAIL() << "no error without the SQL engine";
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.Message, "Sub-select queries are not available without the SQL engine in SQL statement");
  }

  TSqlEngineHooks hooks;
  hooks.SelectedColumnCount = [](TDataQuery* q) { return FromQuery(q)->columns; };
  // Stands in for the engine's binding: it writes the type and size of the selected column into
  // the sub-select node, which the checker then compares with Qty.
  hooks.BindSubSelectColumn = [](TDataQuery* q, TExpToken* node) {
    if (!FromQuery(q)->bindable) return false;
    node->DataType = kFieldTypeInteger;
    node->SetValueSize(4);
    return true;
  };
  // The address of a local object is installed, so it has to be taken out before this function
  // returns.
  InstallSqlEngineHooks(&hooks);
  const TExpTreeHolder bound = check(&query);
  // Integer can only come from the hook, because the node was created without a type.
  EXPECT_EQ(bound->Arguments[1]->DataType, kFieldTypeInteger);
  EXPECT_EQ(bound->DataType, kFieldTypeBoolean);

  query.columns = 2;
  try {
    check(&query);
    // ADD_FAILURE and not FAIL: the test must run on to its last line, where the hooks are
    // removed.
    ADD_FAILURE() << "two columns accepted";
  } catch (const EKuraEngineError& e) {
    // The two blanks before "specified" belong to the message.
    EXPECT_EQ(e.Message, "More than 1 column for sub-select  specified in SQL statement");
  }
  // Back to one column, so that the refusal below can come only from the failed binding.
  query.columns = 1;
  query.bindable = false;
  EXPECT_THROW(check(&query), EKuraEngineError);
  // Later tests in the same process would otherwise call through a pointer to a destroyed object.
  InstallSqlEngineHooks(nullptr);
}

}  // namespace
}  // namespace kura
