/*
 * Checks preparation in three ways: the shape of the prepared tree, its value on set records, and
 * its agreement with the unprepared tree on random filters. A filter text is parsed and
 * type-checked with rewriting on, passed to PrepareExpression, and the resulting tree is evaluated
 * against records of the sample table. Trees are compared through their printed form, and
 * evaluation errors are turned into text so that they can be compared as well. The tree rewriting
 * helpers, the trailing wildcard test and the numeric conversion are also called directly, without
 * preparing anything.
 */
#include "engine/foundation/expression_prepare.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_checker.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/expression_rewrites.h"
#include "engine/foundation/testing/expression_records.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/engine_error.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"
#include "platform/os/cp932.h"

namespace kura {
namespace {

struct TPrepared {
  // Kept beside the prepared tree because a test looks at it after preparation, to see that its
  // nodes were not changed.
  TExpTreeHolder checked;
  TExpTreeHolder prepared;
};

TPrepared Prepare(const char* text, TTestRecordContext& table, bool case_insensitive = false,
                  bool no_partial_compare = false) {
  TPrepared p;
  p.checked = CheckedTestExpression(text, &table, {.Rewrite = true});
  // The result is a separate copy from the node pool, so each holder frees its own tree.
  p.prepared.reset(PrepareExpression(
      p.checked.get(), &table, 0, 0,
      {.CaseInsensitive = case_insensitive, .NoPartialCompare = no_partial_compare}));
  return p;
}

// Gives the value as text, or the error message after "error: ". An evaluation that throws thus
// becomes an ordinary result, and two trees agree on a failing record only if their messages are
// the same. Exceptions other than EKuraEngineError pass through and fail the test.
std::string Evaluated(const TExpToken* tree, TTestRecordContext& table, const TTestRecord& record) {
  try {
    const TExpTreeHolder result(EvaluateExpression(tree, record.data(), &table, 0, 0));
    return NodeValueText(*result);
  } catch (const EKuraEngineError& e) {
    return "error: " + e.Message;
  }
}

TEST(ExpressionPrepare, TextComparisonsBecomePrefixOrCaseInsensitiveComparisons) {
  TTestRecordContext table = SampleTestTable();
  const struct {
    const char* text;
    bool case_insensitive;
    bool no_partial;
    std::uint8_t kind;
    // How many leading characters take part in a prefix comparison: 'Sm*' gives 2. It is 0 when
    // whole texts are compared and for nodes that are not text comparisons.
    std::uint32_t match_length;
    bool ignores_case;
    // Left empty for a LIKE that stays a predicate, because a predicate keeps its operands in
    // Arguments and has no right side to look at.
    const char* right;
  } cases[] = {
      {"Name = 'Sm*'", false, false, kKindStringCompare, 2, false, "'Sm'"},
      {"Name <> 'Sm**'", false, false, kKindStringCompare, 2, false, "'Sm'"},
      {"Name = 'Sm*'", false, true, kKindStringCompare, 0, false, "'Sm*'"},
      {"Name = 'smith'", true, false, kKindStringCompare, 0, true, "'smith'"},
      {"Name = 'smith'", false, false, kKindBinary, 0, false, "'smith'"},
      {"Name = 'S*m'", false, false, kKindBinary, 0, false, "'S*m'"},
      {"Name > 'Sm*'", false, false, kKindBinary, 0, false, "'Sm*'"},
      {"Name LIKE 'Sm%'", false, false, kKindStringCompare, 2, false, "'Sm'"},
      {"Name LIKE 'S_m%'", false, false, kKindPredicate, 0, false, ""},
      {"Name LIKE '%m'", false, false, kKindPredicate, 0, false, ""},
      {"Name LIKE 'Smith'", false, false, kKindPredicate, 0, false, ""},
      {"UPPER(Name) = UPPER('smith')", false, false, kKindBinary, 0, true, "'SMITH'"},
      {"LOWER(Name) = UPPER('smith')", false, false, kKindBinary, 0, false, "'SMITH'"},
  };
  // The rows pin where the rewriting stops. "Name <> 'Sm**'" loses both stars and compares two
  // characters, while 'S*m' has its star in the middle and > asks for an order, so both stay
  // binary with the constant unchanged. UPPER on both sides only sets the case flag and folds the
  // constant to 'SMITH'; LOWER against UPPER does not set it.
  for (const auto& c : cases) {
    const TPrepared p = Prepare(c.text, table, c.case_insensitive, c.no_partial);
    EXPECT_EQ(p.prepared->Kind, c.kind) << c.text;
    EXPECT_EQ(p.prepared->MatchLength, c.match_length) << c.text;
    EXPECT_EQ(p.prepared->CaseInsensitive != 0, c.ignores_case) << c.text;
    if (*c.right != '\0') {
      ASSERT_NE(p.prepared->Right, nullptr) << c.text;
      EXPECT_EQ(NodeValueText(*p.prepared->Right), c.right) << c.text;
      EXPECT_EQ(p.prepared->Right->Kind, kKindConstant) << c.text;
    }
  }
  // NOT LIKE becomes <>.
  EXPECT_EQ(Prepare("Name NOT LIKE 'ab%'", table).prepared->Code, kOpNotEqual);
}

TEST(ExpressionPrepare, PreparedTextComparisonsMatch) {
  TTestRecordContext table = SampleTestTable();
  TTestRecord record = SampleTestRecord(table);
  const struct {
    const char* name;
    const char* text;
    bool case_insensitive;
    bool no_partial;
    const char* value;
  } cases[] = {
      {"Smith", "Name = 'Sm*'", false, false, "True"},
      {"Sm*", "Name = 'Sm*'", false, true, "True"},
      {"Smith", "Name = 'Sm*'", false, true, "False"},
      {"S", "Name = 'Sm*'", false, false, "False"},
      {"SMITH", "Name = 'smith'", true, false, "True"},
      {"Smith", "Name <> 'sm*'", true, false, "False"},
      {"Smith", "Name LIKE 'Sm%'", false, false, "True"},
      {"Smith", "Name NOT LIKE 'Sm%'", false, false, "False"},
      {"smith", "UPPER(Name) = UPPER('smith')", false, false, "True"},
  };
  for (const auto& c : cases) {
    // The one record is reused and only Name changes from row to row.
    table.Set(record, "Name", c.name);
    const TPrepared p = Prepare(c.text, table, c.case_insensitive, c.no_partial);
    EXPECT_EQ(Evaluated(p.prepared.get(), table, record), c.value) << c.name << ": " << c.text;
    // Preparing a prepared tree again changes nothing.
    const TExpTreeHolder again(PrepareExpression(
        p.prepared.get(), &table, 0, 0,
        {.CaseInsensitive = c.case_insensitive, .NoPartialCompare = c.no_partial}));
    EXPECT_EQ(Evaluated(again.get(), table, record), c.value) << c.name << ": " << c.text;
  }
  // A null name does not match the prefix, and the answer is a definite Boolean: LIKE gives False
  // and NOT LIKE gives True, not null.
  table.SetNull(record, "Name");
  EXPECT_EQ(Evaluated(Prepare("Name LIKE 'Sm%'", table).prepared.get(), table, record), "False");
  EXPECT_EQ(Evaluated(Prepare("Name NOT LIKE 'Sm%'", table).prepared.get(), table, record), "True");
}

TEST(ExpressionPrepare, RecordIndependentPartsAreComputedOnceInTheComparedType) {
  TTestRecordContext table = SampleTestTable();
  const struct {
    const char* text;
    std::uint8_t type;
    const char* value;
  } cases[] = {
      {"Qty > 10 + 5", kFieldTypeInteger, "15"},
      {"Price > 10 + 5", kFieldTypeFloat, "15"},
      {"Big < 2 * 3", kFieldTypeLargeInt, "6"},
      {"Amount = 10", kFieldTypeBCD, "10"},
      {"Day = CAST('2024-01-31 00:00' AS TIMESTAMP)", kFieldTypeDate, "2024-01-31"},
      {"Stamp > CAST('2024-01-31' AS DATE)", kFieldTypeTimestamp, "2024-01-31 00:00"},
      // Values the compared type cannot hold keep their own type, so that
      // the comparison decides on the true value.
      {"Small > 70000", kFieldTypeInteger, "70000"},
      {"Qty >= 10.5", kFieldTypeFloat, "10.5"},
      {"Amount < 0.00001", kFieldTypeFloat, "0.00001"},
      {"Day = CAST('2024-01-31 12:00' AS TIMESTAMP)", kFieldTypeTimestamp, "2024-01-31 12:00"},
  };
  // "Price > 10 + 5" is computed to 15 and then stored as Float to suit Price. "Qty >= 10.5" keeps
  // Float, since Integer would lose the half and change which records match, and the timestamp at
  // 12:00 keeps its type because a date would drop the time.
  for (const auto& c : cases) {
    const TPrepared p = Prepare(c.text, table);
    const TExpToken* right = p.prepared->Right;
    EXPECT_EQ(right->Kind, kKindConstant) << c.text;
    EXPECT_EQ(right->DataType, c.type) << c.text;
    EXPECT_EQ(NodeValueText(*right), c.value) << c.text;
  }
  // Function arguments and list values are computed too; columns stay.
  const TPrepared in = Prepare("Qty IN (1 + 1, Two, 2.0 * 3)", table);
  // Arguments[0] is the tested value Qty, so the list starts at index 1 with 1 + 1.
  EXPECT_EQ(NodeValueText(*in.prepared->Arguments[1]), "2");
  EXPECT_EQ(in.prepared->Arguments[2]->Kind, kKindColumn);
  // 2.0 * 3 is 6 without a fraction, so it can take the Integer type of Qty.
  EXPECT_EQ(in.prepared->Arguments[3]->DataType, kFieldTypeInteger);
  const TPrepared function = Prepare("SUBSTRING(Name FROM 1 + 1) = 'bc'", table);
  // Arguments[0] is the text and Arguments[1] the start position, here 1 + 1 computed to 2.
  EXPECT_EQ(NodeValueText(*function.prepared->Left->Arguments[1]), "2");
  // The tree prepared from is left as it was.
  EXPECT_EQ(function.checked->Left->Arguments[1]->Kind, kKindBinary);
}

// Parses without checking types, for tests that look only at the shape of the tree.
TExpTreeHolder Tree(const char* text) { return ParseTestExpression(text, kAllowExtendedPredicates); }
// DescribeTree writes CP932, which is converted to UTF-8 to compare with the literals here.
std::string Picture(const TExpToken* tree) { return platform::Cp932ToUtf8(DescribeTree(tree)); }

TEST(ExpressionPrepare, RewritesAndNodeTests) {
  TExpTreeHolder less = Tree("a < b");
  ReverseComparison(less.get());
  // The picture still shows "<" because reversing changes Code and the operands but not Text; the
  // check of Code after it shows the real operator.
  EXPECT_EQ(Picture(less.get()), "<(b,a)");
  EXPECT_EQ(less->Code, kOpGreater);
  TExpTreeHolder equal = Tree("a = b");
  MirrorComparisonOperator(equal.get());
  EXPECT_EQ(equal->Code, kOpEqual);

  TExpToken* tree = nullptr;
  TExpToken* first = Tree("a = 1").release();
  // An empty tree takes the condition itself as its root, with no AND around it. The released
  // nodes belong to the tree from here on and are freed together with it at the end.
  AppendCondition(tree, first);
  EXPECT_EQ(tree, first);
  AppendCondition(tree, Tree("b = 2").release());
  EXPECT_EQ(Picture(tree), "AND(=(a,1),=(b,2))");
  EXPECT_EQ(tree->Code, kOpAnd);
  EXPECT_EQ(tree->DataType, kFieldTypeBoolean);

  // Two operands of different parents change places.
  tree->Left->Parent = tree;
  // SwapTokens finds the slots to change through Parent, so the links of both operands and of
  // their comparisons are set by hand first.
  tree->Right->Parent = tree;
  tree->Left->Left->Parent = tree->Left;
  tree->Right->Right->Parent = tree->Right;
  SwapTokens(tree->Left->Left, tree->Right->Right);
  // The swapped nodes are the a of the first comparison and the 2 of the second, so =(a,1) becomes
  // =(2,1) and =(b,2) becomes =(b,a).
  EXPECT_EQ(Picture(tree), "AND(=(2,1),=(b,a))");
  // The node in this slot is now a, and its Parent must have moved along with it.
  EXPECT_EQ(tree->Right->Right->Parent, tree->Right);
  FreeExpressionTree(tree);

  // Type checking links every node to its parent.
  TExpTreeHolder negated = Tree("NOT (1 = 1 AND 2 = 2)");
  CheckExpressionTypes(kTestParserErrorCode, "", "", "", negated.get(), nullptr, nullptr,
                       {.Rewrite = false});
  // The search starts at the AND above 1 = 1, passes it as a binary node and meets the NOT.
  EXPECT_TRUE(HasNotAncestor(negated->Left->Left->Parent));
  // This passes the constant 1 itself. It is neither unary nor binary, so the search ends there,
  // although a NOT stands further up.
  EXPECT_FALSE(HasNotAncestor(negated->Left->Left->Left));
  EXPECT_FALSE(HasNotAncestor(nullptr));
  TExpTreeHolder plain = Tree("1 = 1 AND 2 = 2");
  CheckExpressionTypes(kTestParserErrorCode, "", "", "", plain.get(), nullptr, nullptr,
                       {.Rewrite = false});
  // The climb goes from 1 = 1 to the AND and then runs out of parents.
  EXPECT_FALSE(HasNotAncestor(plain->Left));

  const struct {
    const char* text;
    bool upper, case_of_column, text_search, or_expression, and_expression, aggregate, column;
  } nodes[] = {
      {"UPPER(a)", true, true, false, false, false, false, true},
      {"LOWER(a)", false, true, false, false, false, false, true},
      {"UPPER('a')", true, false, false, false, false, false, false},
      {"TEXTSEARCH('a' IN b)", false, false, true, false, false, false, true},
      {"NOT (a OR b)", false, false, false, true, false, false, true},
      {"(a AND b)", false, false, false, false, true, false, true},
      {"1 + 2", false, false, false, false, false, false, false},
      {"SUM(a) > 1", false, false, false, false, false, true, true},
  };
  // Every row goes through all seven tests, so it also pins which of them must say no. "NOT (a OR
  // b)" counts as an OR expression because leading NOTs are skipped, and UPPER('a') is an upper
  // function but not one of a column.
  for (const auto& n : nodes) {
    const TExpTreeHolder node = ParseTestExpression(n.text, kAllowExtendedPredicates | kAllowAggregates);
    EXPECT_EQ(IsUpperFunction(node.get()), n.upper) << n.text;
    EXPECT_EQ(IsCaseFunctionOfColumn(node.get()), n.case_of_column) << n.text;
    EXPECT_EQ(IsTextSearchFunction(node.get()), n.text_search) << n.text;
    EXPECT_EQ(IsOrExpression(node.get()), n.or_expression) << n.text;
    EXPECT_EQ(IsAndExpression(node.get()), n.and_expression) << n.text;
    EXPECT_EQ(HasAggregateFunction(node.get()), n.aggregate) << n.text;
    EXPECT_EQ(HasColumnReference(node.get()), n.column) << n.text;
  }
}

TEST(ExpressionPrepare, TrailingWildcards) {
  const struct {
    const char* text;
    bool only_trailing;
  } cases[] = {
      {"ab**", true}, {"a*", true},   {"Sm*", true},  {"a*b", false}, {"a**b", false},
      {"*a", false},  {"*", false},   {"", false},    {"ab", false},  {"a*b*", false},
  };
  // 'a*b*' fails because its stars are not one run, and a lone '*' because nothing stands before
  // it.
  for (const auto& c : cases) EXPECT_EQ(HasOnlyTrailingWildcards(c.text, '*'), c.only_trailing) << c.text;
}

TEST(ExpressionPrepare, NumericConversions) {
  // Builds a bare target node. The value buffer has to be sized before the conversion writes into
  // it: 34 bytes for BCD and 8 for the other types. Scale sets how many decimals a BCD target
  // keeps.
  const auto node = [](std::uint8_t type, std::uint8_t scale = 0) {
    TExpTreeHolder n(NewExpToken());
    n->DataType = type;
    n->SetValueSize(type == kFieldTypeBCD ? 34 : 8);
    n->Scale = scale;
    return n;
  };
  TTestRecordContext table = SampleTestTable();
  const TTestRecord record = SampleTestRecord(table);
  const struct {
    const char* source;  // evaluated on the sample record
    std::uint8_t target;
    std::uint8_t scale;
    const char* value;
  } cases[] = {
      {"Price / 2", kFieldTypeInteger, 0, "3"},
      {"-Price / 2", kFieldTypeLargeInt, 0, "-3"},
      {"Negative", kFieldTypeInteger, 0, "-3"},
      {"Qty + 65536", kFieldTypeSmallInt, 0, "7"},
      {"Small", kFieldTypeWord, 0, "65535"},
      {"Word", kFieldTypeInteger, 0, "65535"},
      {"Word", kFieldTypeSmallInt, 0, "-1"},
      {"Amount", kFieldTypeFloat, 0, "10.25"},
      {"Qty / 3", kFieldTypeBCD, 4, "2.3333"},
      {"Stamp", kFieldTypeDate, 0, "2024-01-31"},
      {"Day", kFieldTypeTimestamp, 0, "2024-01-31 00:00"},
  };
  // Integers narrow by keeping their low bits: Qty is 7, so Qty + 65536 is 65543 and becomes 7 as
  // SmallInt, and the Word 65535 becomes -1. Qty / 3 in a BCD of scale 4 is cut to 2.3333.
  for (const auto& c : cases) {
    const TExpTreeHolder tree = CheckedTestExpression(c.source, &table);
    const TExpTreeHolder value(EvaluateExpression(tree.get(), record.data(), &table, 0, 0));
    TExpTreeHolder target = node(c.target, c.scale);
    ASSERT_TRUE(ConvertNumericValue(value.get(), value->Value.data(), target.get(),
                                    target->Value.data()))
        << c.source;
    EXPECT_EQ(NodeValueText(*target), c.value) << c.source;
  }
  // Pairs it does not convert leave the destination alone.
  TExpTreeHolder text = node(kFieldTypeString);
  TExpTreeHolder date = node(kFieldTypeDate);
  EXPECT_FALSE(ConvertNumericValue(text.get(), text->Value.data(), date.get(), date->Value.data()));
}

// Random filters over random records: the prepared tree gives what the tree
// it was prepared from gives (with "*" an ordinary character, as it is
// outside preparation).
class TRandomFilters {
 public:
  // A fixed seed repeats the same filters from run to run of one build. The language does not fix
  // the order in which the operands of + draw their numbers, so another compiler may produce other
  // filters; a failure is best identified by its printed text.
  explicit TRandomFilters(std::uint32_t seed) : random_(seed) {}

  std::string Boolean(int depth) {
    // At depth 0 only cases 0 to 5 can be drawn, and none of them contains another Boolean. The
    // higher cases need depth above 0 and pass depth - 1 to their nested parts, so the recursion
    // ends. Case 9 belongs to the deeper group although it is written near the top.
    switch (Pick(depth > 0 ? 11 : 6)) {
      case 0: return Integer(depth) + " " + Comparison() + " " + Integer(depth);
      case 9: return Integer(depth) + " " + Comparison() + " " + Number(depth);
      case 1: return Number(depth) + " " + Comparison() + " " + Number(depth);
      case 2: return Text(depth) + " " + Comparison() + " " + Text(depth);
      case 3: return Text(depth) + (Pick(2) ? " LIKE " : " NOT LIKE ") + Pattern();
      case 4:
        switch (Pick(4)) {
          case 0: return "Flag";
          case 1: return Text(depth) + (Pick(2) ? " IS NULL" : " IS NOT NULL");
          case 2: return Integer(depth) + (Pick(2) ? " IS NULL" : " IS NOT NULL");
          // Gives days from 2024-01-01 to 2024-01-09, around the two dates the random records use,
          // so each operator can come out either way.
          default: return "Day " + Comparison() + " '2024-01-0" + Digit(1, 9) + "'";
        }
      case 5: return Column() + " " + Comparison() + " " + Constant();
      case 6: return "(" + Boolean(depth - 1) + (Pick(2) ? " AND " : " OR ") + Boolean(depth - 1) + ")";
      // The brackets make NOT cover the whole nested filter and not just its first comparison.
      case 7: return "NOT " + Boolean(depth - 1).insert(0, "(") + ")";
      case 8: return Integer(depth - 1) + (Pick(2) ? " BETWEEN " : " NOT BETWEEN ") +
                     Integer(depth - 1) + " AND " + Integer(depth - 1);
      default: return Number(depth - 1) + (Pick(2) ? " IN (" : " NOT IN (") + Number(0) + ", " +
                      Number(depth - 1) + ")";
    }
  }

 private:
  // Draws from 0 to n - 1, both included, so n must be at least 1.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string Digit(int low, int high) {
    return std::to_string(std::uniform_int_distribution<int>(low, high)(random_));
  }
  std::string Comparison() {
    static const char* const kOperators[] = {"=", "<>", "<", ">", "<=", ">="};
    return kOperators[Pick(6)];
  }
  // A column beside a constant of another type, which preparation converts.
  std::string Column() {
    static const char* const kColumns[] = {"Qty", "Small", "Big", "Price", "Amount"};
    return kColumns[Pick(5)];
  }
  std::string Constant() {
    // Mixes values that an integer column can hold, such as 2, with fractions and with 70000, so
    // that both the converted and the unconverted path are taken.
    static const char* const kConstants[] = {"70000", "-70000", "2.5", "0.00001", "2", "1.5",
                                             "-0.25", "3"};
    return kConstants[Pick(8)];
  }
  std::string Integer(int depth) {
    // At depth 0 only the first four choices remain, three columns and a digit, which ends the
    // recursion.
    switch (Pick(depth > 0 ? 8 : 4)) {
      case 0: return "Qty";
      case 1: return "Small";
      case 2: return Digit(-3, 3);
      case 3: return "Big";
      // The brackets keep the grouping when the text is parsed: without them a sum inside a
      // product would be regrouped.
      case 4: return "(" + Integer(depth - 1) + (Pick(2) ? " + " : " - ") + Integer(depth - 1) + ")";
      case 5: return "(" + Integer(depth - 1) + " * " + Digit(-3, 3) + ")";
      case 6: return "LENGTH(" + Text(depth - 1) + ")";
      default: return "ABS(" + Integer(depth - 1) + ")";
    }
  }
  std::string Number(int depth) {
    switch (Pick(depth > 0 ? 7 : 4)) {
      case 0: return "Price";
      case 1: return "Amount";
      case 2: return Digit(-3, 3) + "." + Digit(0, 9);
      case 3: return Integer(0);
      // The divisor can be zero, from a digit or from a record, so division by zero is compared
      // between the two trees as well.
      case 4: return "(" + Number(depth - 1) + " / " + Integer(depth - 1) + ")";
      case 5: return "(" + Number(depth - 1) + (Pick(2) ? " + " : " * ") + Number(depth - 1) + ")";
      default: return "ROUND(Price TO " + Digit(0, 2) + ")";
    }
  }
  std::string Text(int depth) {
    // Some texts end in a star, which must stay an ordinary character in this comparison.
    static const char* const kTexts[] = {"'Sm*'", "'Smith'", "'smith'", "'a'", "'S'", "'B*'"};
    switch (Pick(depth > 0 ? 7 : 3)) {
      case 0: return "Name";
      case 1: return "City";
      case 2: return kTexts[Pick(6)];
      case 3: return "UPPER(" + Text(depth - 1) + ")";
      // Start 0 and length 0 are drawn on purpose as edge cases of the substring.
      case 4: return "SUBSTRING(" + Text(depth - 1) + " FROM " + Digit(0, 3) + " FOR " + Digit(0, 4) + ")";
      case 5: return "TRIM(BOTH 'S' FROM " + Text(depth - 1) + ")";
      default: return "(" + Text(depth - 1) + " + " + kTexts[Pick(6)] + ")";
    }
  }
  std::string Pattern() {
    // Covers patterns with a plain prefix before the last %, and others with a wildcard elsewhere
    // or none at all.
    static const char* const kPatterns[] = {"'Sm%'", "'S_%'", "'%h'", "'Smith'", "'s%'", "'B%%'"};
    return kPatterns[Pick(6)];
  }

  std::mt19937 random_;
};

TEST(ExpressionPrepare, PreparedAndUnpreparedEvaluationAgree) {
  TTestRecordContext table = SampleTestTable();
  std::mt19937 random(20261214);
  // The list must not be empty, since size() - 1 would wrap round.
  const auto pick = [&](std::initializer_list<const char*> values) {
    return *(values.begin() + std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(random));
  };
  std::vector<TTestRecord> records;
  // The columns take few distinct values, so that equal values, and nulls on either side, come up
  // often in 40 records.
  for (int i = 0; i < 40; ++i) {
    TTestRecord record = SampleTestRecord(table);
    const auto set = [&](const char* column, std::initializer_list<const char*> values) {
      const char* value = pick(values);
      // A null pointer in the list stands for a null column.
      if (value == nullptr) {
        table.SetNull(record, column);
      } else {
        table.Set(record, column, value);
      }
    };
    set("Qty", {"0", "2", "-3", "7", nullptr});
    set("Small", {"1", "-2", "2", "32767", nullptr});
    set("Big", {"3", "-1", nullptr});
    set("Price", {"0", "1.5", "-2.5", "7", nullptr});
    set("Amount", {"0", "1.5", "-0.25", "3", nullptr});
    set("Name", {"Smith", "smith", "Sm*", "S", "Bob", nullptr});
    set("City", {"Sm", "B*", "a", nullptr});
    set("Flag", {"True", "False", nullptr});
    set("Day", {"2024-01-01", "2024-01-05", nullptr});
    records.push_back(std::move(record));
  }
  TRandomFilters filters(7);
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string text = filters.Boolean(3);
    TExpTreeHolder checked;
    try {
      checked = CheckedTestExpression(text, &table, {.Rewrite = true});
    } catch (const EKuraEngineError& e) {
      // The generator is meant to write only valid filters, so one that fails checking is a test
      // failure; the loop still goes on with the next.
      ADD_FAILURE() << text << ": " << e.Message;
      continue;
    }
    TExpTreeHolder prepared;
    try {
      // Partial comparison is off because the unprepared tree reads "*" literally. Otherwise "Name
      // = 'Sm*'" would match Smith in the prepared tree only.
      prepared.reset(PrepareExpression(checked.get(), &table, 0, 0,
                                       {.CaseInsensitive = false, .NoPartialCompare = true}));
    } catch (const EKuraEngineError&) {
      continue;  // a constant part that fails on its own fails alike per record
    }
    for (const TTestRecord& record : records) {
      EXPECT_EQ(Evaluated(prepared.get(), table, record), Evaluated(checked.get(), table, record))
          << text;
      ++compared;
    }
  }
  // Keeps the test from passing without a single comparison if every filter were skipped.
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace kura
