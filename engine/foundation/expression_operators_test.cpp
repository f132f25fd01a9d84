/*
 * Checks what expression operators yield, along two routes. The first two tests pass whole
 * expression texts through EvaluateTestText against one sample table and record, and compare the
 * returned text, so parsing and type checking take part as well as the operators. The last test
 * skips the text stage: it builds constant nodes by hand and calls EvaluateStringComparison
 * directly, which lets it set the match length and case flag itself. Each test keeps its cases in
 * a table and loops over it with EXPECT macros, so one failing row does not hide the rows after
 * it.
 */
#include "engine/foundation/expression_operators.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/testing/expression_records.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

// Operators as a filter meets them: parsed, checked and evaluated on the
// sample record (Qty 7, Two 2, Zero 0, NullQty NULL, ...).
TEST(ExpressionOperators, OperatorTable) {
  TTestRecordContext table = SampleTestTable();
  const TTestRecord record = SampleTestRecord(table);
  // Values are compared as printed text, so type and scale show up too: strings keep their quotes,
  // NULL is a word, and Amount * Amount, exactly 105.0625, must print as 105.06 because the left
  // operand has two decimals.
  const struct {
    const char* text;
    const char* value;
  } cases[] = {
      // NULL rules of the comparisons.
      {"NullQty = NullQty", "True"},
      {"NullQty = 5", "False"},
      {"NullQty <> 5", "True"},
      {"NullQty <> NullQty", "False"},
      {"NullQty > 5", "False"},
      {"NullQty < 5", "False"},
      {"NullQty IS NULL", "True"},
      {"Qty IS NOT NULL", "True"},
      {"NullName IS NULL", "True"},
      {"Name IS NULL", "False"},
      {"Name IS NOT NULL", "True"},
      {"NullName = NullName", "True"},
      {"Name <> NullName", "True"},
      {"Note IS NULL", "False"},
      {"Pic IS NULL", "True"},
      // An ordered comparison of texts compares the (empty) text a NULL
      // holds.
      {"NullName < 'B'", "True"},
      {"NullName >= NullName", "True"},
      // Comparisons by type.
      {"Name < 'abd'", "True"},
      {"Name >= 'abc'", "True"},
      {"Note = 'memo text'", "True"},
      {"Small = Word", "False"},
      {"Small < Word", "True"},
      {"Big < Qty", "True"},
      {"Price = Qty", "True"},
      {"Price >= 7", "True"},
      {"Amount > Qty", "True"},
      {"Qty < Amount", "True"},
      {"Amount = 10.25", "True"},
      {"Amount4 > Amount", "False"},
      {"Day < Stamp", "True"},
      {"Stamp > Day", "True"},
      {"Day = CAST(Day AS TIMESTAMP)", "True"},
      {"Flag = Flag", "True"},
      {"Flag <> Off", "True"},
      // AND and OR by the values held.
      {"Flag AND Off", "False"},
      {"Off OR Flag", "True"},
      {"NOT NullFlag", "True"},
      {"NOT Flag", "False"},
      // Arithmetic.
      {"Qty + Two", "9"},
      {"Qty - Two * 4", "-1"},
      {"Small + Word", "65534"},
      {"Big + Qty", "8"},
      {"Qty / Two", "3.5"},
      {"Qty / Zero", "NULL"},
      {"Price / ZeroF", "NULL"},
      {"Amount / Zero", "NULL"},
      {"Qty / (Amount - Amount)", "NULL"},
      {"Qty + NullQty", "NULL"},
      {"NullQty * 2", "NULL"},
      {"Name + NullName", "'abc'"},
      {"Name + City", "'abcTokyo'"},
      {"Price * 2 + 0.5", "14.5"},
      {"Price + Amount", "17.25"},
      {"Amount + Price", "17.25"},
      // BCD keeps the left operand's decimals.
      {"Amount + Amount4", "11.25"},
      {"Amount4 + Amount", "11.2501"},
      {"Amount * Amount", "105.06"},
      {"Amount * Two", "20.5"},
      {"Amount / Two", "5.13"},
      {"Two / Amount4", "1.9998"},
      {"Qty - Amount", "-3.25"},
      {"Amount - Qty", "3.25"},
      {"Amount / Amount4", "10.25"},
      {"Amount * 0.5", "5.125"},
      // Dates, times and timestamps.
      {"Day + 1", "2024-02-01"},
      {"1 + Day", "2024-02-01"},
      {"Day - 31", "2023-12-31"},
      {"Stamp + 1", "2024-02-01 23:30"},
      {"Stamp - 1", "2024-01-30 23:30"},
      {"At + 1000", "10:00:01"},
      {"At - 60000", "09:59"},
      // A time is not wrapped at midnight.
      {"(At + 50400000) - At", "50400000"},
      {"Day - Day2", "30"},
      {"Stamp - Stamp2", "1800000"},
      {"Stamp - Day", "0"},
      {"Stamp - At", "48600000"},
      // Unary operators.
      {"-Small", "1"},
      {"-Negative", "3.5"},
      {"-Price", "-7"},
      {"+Word", "65535"},
      {"-NullQty", "NULL"},
  };
  // The expression text is streamed into the failure message, since every row fails at this same
  // statement and could not be told apart otherwise.
  for (const auto& c : cases) EXPECT_EQ(EvaluateTestText(c.text, table, record), c.value) << c.text;
}

// Integer arithmetic wraps in its width (32 bits, 64 when a largeint takes
// part), negation and ABS included: the lowest value stays the lowest. Only
// currency beyond its 64-bit range is an error.
TEST(ExpressionOperators, IntegerOverflowWrapsAndCurrencyOverflowIsAnError) {
  TTestRecordContext table = SampleTestTable();
  const TTestRecord record = SampleTestRecord(table);
  // Expected values follow from dropping the high bits. Qty * 2147483647 is 15032385529; less 3
  // times 2^32 that is 2147483641. Word * Word wraps to -131071 first, and the second product then
  // wraps to 196607, so the intermediate result wraps too and not just the final one.
  const struct {
    const char* text;
    const char* value;
  } wrapped[] = {
      {"Qty * 2147483647", "2147483641"},
      {"Qty + 2147483647", "-2147483642"},
      {"-2147483647 - Qty", "2147483642"},
      {"Word * Word * Word", "196607"},
      {"Big + 9223372036854775807", "-9223372036854775808"},
      {"Big * 9223372036854775807 * Qty", "9223372036854775801"},
      {"-SmallMin", "-32768"},
      {"ABS(SmallMin)", "-32768"},
      {"ABS(-2147483647 - Two + 1)", "-2147483648"},
      // A day number wraps too: the difference comes back.
      {"(Day + 2147483647) - Day", "2147483647"},
  };
  for (const auto& c : wrapped) EXPECT_EQ(EvaluateTestText(c.text, table, record), c.value) << c.text;
  // Amount is 10.25, so the product is about 9.45e15, past the roughly 9.22e14 that a 64-bit
  // currency with four decimals can hold. Returning any value at all is a failure, which
  // ADD_FAILURE reports; the catch then checks both the code and the message.
  try {
    const std::string value = EvaluateTestText("Amount * 922337203685477", table, record);
    ADD_FAILURE() << "gave " << value;
  } catch (const EKuraEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KURA_SQLPARSE);
    EXPECT_NE(e.Message.find("Arithmetic overflow"), std::string::npos) << e.Message;
  }
  // Results that fit their types are exact at the edges.
  EXPECT_EQ(EvaluateTestText("Qty * 306783378", table, record), "2147483646");
  // Big is 1, so this sum lands exactly on the highest 64-bit value, one step short of the
  // wrapping case above.
  EXPECT_EQ(EvaluateTestText("Big + 9223372036854775806", table, record), "9223372036854775807");
  EXPECT_EQ(EvaluateTestText("ABS(Small)", table, record), "1");
}

// Covers whole-text and prefix matches, case folding and NULL operands. With match length 2,
// "Smith" equals "Sm", but "S" does not, as it is shorter than the prefix asked for. A NULL equals
// another NULL and differs from a text, the same rule the operator table shows for columns.
TEST(ExpressionOperators, StringComparisonsByPrefixAndCase) {
  // Builds a string operand whose value size counts one byte beyond the text. A NULL operand still
  // gets its type and an empty text, so the NULL flag alone marks it.
  const auto text = [](const char* value, bool null) {
    TExpTreeHolder node(NewExpToken());
    node->DataType = kFieldTypeString;
    node->SetValueSize(static_cast<std::uint32_t>(std::string_view(value).size() + 1));
    std::copy_n(value, std::string_view(value).size(), node->Value.begin());
    node->IsNull = null ? 1 : 0;
    return node;
  };
  const struct {
    std::uint8_t op;
    std::uint32_t match_length;
    bool case_insensitive;
    const char* left;
    bool left_null;
    const char* right;
    bool right_null;
    bool result;
  } cases[] = {
      {kOpEqual, 2, false, "Smith", false, "Sm", false, true},
      {kOpEqual, 2, false, "S", false, "Sm", false, false},
      {kOpEqual, 0, false, "Smith", false, "Sm", false, false},
      {kOpEqual, 0, true, "SMITH", false, "smith", false, true},
      {kOpEqual, 0, false, "SMITH", false, "smith", false, false},
      {kOpNotEqual, 2, false, "Smith", false, "Sm", false, false},
      {kOpEqual, 0, false, "", true, "a", false, false},
      {kOpEqual, 0, false, "", true, "", true, true},
      {kOpNotEqual, 0, false, "", true, "a", false, true},
      {kOpNotEqual, 0, false, "", true, "", true, false},
  };
  for (const auto& c : cases) {
    const TExpTreeHolder left = text(c.left, c.left_null);
    const TExpTreeHolder right = text(c.right, c.right_null);
    TExpTreeHolder result(NewExpToken());
    // The evaluator expects the result node to have its type and size already, so both are set
    // before the call; a boolean takes two bytes.
    result->DataType = kFieldTypeBoolean;
    result->SetValueSize(2);
    EvaluateStringComparison(c.op, c.match_length, c.case_insensitive, left.get(), right.get(),
                             result.get(), 0, 0);
    EXPECT_EQ(GetStoredBoolean(result->Value.data()) != 0, c.result)
        << c.left << " " << int(c.op) << " " << c.right << " " << c.match_length;
  }
}

}  // namespace
}  // namespace kura
