/*
 * Exercises expression tree nodes and the operations on whole trees: pooling, clearing, growing
 * the value buffer, shallow and deep copies, comparison, column search, value conversion and the
 * move of argument lists into links. Trees are parsed from text with Parse or linked from nodes on
 * the stack, while the value conversions use constants made by Constant and StringConstant. Parsed
 * trees are held by a TExpTreeHolder, which frees them; nodes on the stack are linked but not
 * owned.
 */
#include "engine/foundation/exp_token.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/engine_library.h"
#include "engine/foundation/testing/expression_trees.h"
#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

constexpr std::uint8_t kAllOptions = 31;

TExpTreeHolder Parse(std::string_view text) { return ParseTestExpression(text, kAllOptions); }

TEST(ExpTokenPool, KeepsAtMostItsCapacityAndHandsOutClearedNodes) {
  TExpTokenStack pool;
  std::vector<TExpToken*> nodes;
  for (int i = 0; i < 300; ++i) nodes.push_back(new TExpToken());
  // The pool keeps the first 256 of the 300 nodes pushed, so the last one kept is nodes[255], and
  // Pop hands out the latest first. It gets a text and a large value here so that the clearing can
  // be seen.
  TExpToken* last_kept = nodes[255];
  last_kept->Text = "used";
  last_kept->SetValueSize(1000);
  for (TExpToken* node : nodes) pool.Push(node);  // the last 44 are destroyed
  EXPECT_EQ(pool.Count(), 256u);

  TExpToken* again = pool.Pop();
  EXPECT_EQ(pool.Count(), 255u);
  EXPECT_EQ(again, last_kept);
  EXPECT_TRUE(again->Text.empty());
  EXPECT_EQ(again->ValueCapacity(), 251);
  EXPECT_EQ(again->KeyEstimate, -1);
  EXPECT_EQ(again->IndexCost, -1);
  pool.Push(again);
}

TEST(ExpTokenPool, RunningLibraryPoolsFreedNodes) {
  StartEngineLibrary();
  TExpTokenStack& pool = RunningEngineLibrary()->ExpTokens();
  const std::size_t before = pool.Count();
  TExpToken* node = NewExpToken();
  node->Text = "x";
  // FreeExpToken sets the pointer it is given to null, so the address is remembered here to show
  // that the same node is handed out again.
  TExpToken* kept = node;
  FreeExpToken(node);
  EXPECT_EQ(node, nullptr);
  EXPECT_EQ(pool.Count(), before + 1);
  TExpToken* reused = NewExpToken();
  EXPECT_EQ(reused, kept);
  EXPECT_TRUE(reused->Text.empty());
  FreeExpToken(reused);
  StopEngineLibrary();
}

TEST(ExpToken, NewNodeIsZeroAndClearMarksEstimatesUnknown) {
  TExpToken node;
  EXPECT_EQ(node.ValueCapacity(), 251);
  EXPECT_EQ(node.KeyEstimate, 0);
  EXPECT_EQ(node.IndexCost, 0);
  node.KeyEstimate = 7;
  node.Kind = kKindBinary;
  // Linked to itself: Clear may only drop the link, since freeing the child would destroy a stack
  // object.
  node.Left = &node;
  node.Arguments.push_back(nullptr);
  node.Clear();
  EXPECT_EQ(node.KeyEstimate, -1);
  EXPECT_EQ(node.IndexCost, -1);
  EXPECT_EQ(node.Kind, 0);
  EXPECT_EQ(node.Left, nullptr);
  EXPECT_TRUE(node.Arguments.empty());
}

TEST(ExpToken, ValueBufferGrowsInBlocksAndClearGivesItBack) {
  TExpToken node;
  node.SetValueSize(300);
  // The capacity starts at 251 and goes to 512 for 300 bytes. A request for exactly 512 further
  // down still fits and adds no block.
  EXPECT_EQ(node.ValueCapacity(), 512);
  EXPECT_EQ(node.ValueSize, 300u);
  node.Value[299] = 7;
  node.SetValueSize(10);  // never shrinks here
  EXPECT_EQ(node.ValueCapacity(), 512);
  node.SetValueSize(512);
  EXPECT_EQ(node.ValueCapacity(), 512);
  node.Clear();
  EXPECT_EQ(node.ValueCapacity(), 251);
  EXPECT_EQ(node.Value[10], 0);
}

TEST(ExpToken, ArgumentsExtendWithEmptyEntries) {
  TExpToken node;
  TExpToken argument;
  EXPECT_EQ(node.GetArgument(0), nullptr);
  // Setting index 2 of an empty list makes entries 0 and 1 null. Reading past the end also gives
  // null, so the type checker can treat an omitted argument and an empty entry alike.
  node.SetArgument(2, &argument);
  EXPECT_EQ(node.ArgumentCount(), 3u);
  EXPECT_EQ(node.GetArgument(1), nullptr);
  EXPECT_EQ(node.GetArgument(2), &argument);
  EXPECT_EQ(node.GetArgument(3), nullptr);
}

TEST(ExpToken, AssignSharesChildrenButNotThird) {
  // Assign copies the value bytes, growing the copy's buffer, but takes over Left, Right and the
  // argument pointers as they are. Source and copy then point to the same children, so only one of
  // them may be freed as a tree.
  TExpToken left, right, argument, third, source;
  source.Text = "A";
  source.Kind = kKindFunction;
  source.KeyEstimate = 5;
  source.SetValueSize(300);
  source.Value[299] = 9;
  source.Left = &left;
  source.Right = &right;
  source.Third = &third;
  source.Arguments = {&argument, nullptr};
  TExpToken copy;
  copy.Assign(source);
  EXPECT_EQ(copy.Text, "A");
  EXPECT_EQ(copy.KeyEstimate, 5);
  EXPECT_EQ(copy.ValueCapacity(), 512);
  EXPECT_EQ(copy.Value[299], 9);
  EXPECT_EQ(copy.Left, &left);
  EXPECT_EQ(copy.Right, &right);
  EXPECT_EQ(copy.Third, nullptr);
  EXPECT_EQ(copy.Arguments, source.Arguments);
}

TEST(ExpressionTree, CopyIsDeepAndTheSame) {
  TExpTreeHolder tree = Parse("A IN (1, 2) AND SUBSTRING(T.Name FROM 2) = 'x' OR COUNT(*) > ?");
  TExpTreeHolder copy(CopyExpressionTree(tree.get()));
  EXPECT_TRUE(SameExpressionTree(tree.get(), copy.get()));
  EXPECT_NE(copy->Left, tree->Left);
  EXPECT_EQ(DescribeTree(copy.get()), DescribeTree(tree.get()));
  EXPECT_EQ(CopyExpressionTree(nullptr), nullptr);

  // An empty argument entry stays empty.
  TExpTreeHolder function = Parse("UPPER(A)");
  // Argument 1 becomes a null gap and argument 2 a node of kind 0. A copy keeps the two apart,
  // whereas the byte stream turns a kind 0 argument into a null entry.
  function->SetArgument(2, NewExpToken());
  TExpTreeHolder function_copy(CopyExpressionTree(function.get()));
  ASSERT_EQ(function_copy->ArgumentCount(), 3u);
  EXPECT_EQ(function_copy->GetArgument(1), nullptr);
  EXPECT_NE(function_copy->GetArgument(2), nullptr);
}

TEST(ExpressionTree, SameComparesStructureNamesWithoutCaseAndConstantValues) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"A = 1", "a = 1", true},
      {"T.A = 1", "t.a = 1", true},
      {"A = 1", "A = 2", false},
      {"A", "B", false},
      {"A = 1", "A <> 1", false},
      {"A IN (1, 2)", "A IN (1, 2, 3)", false},
      {"'x' = A", "'X' = A", false},
      {"A + 1", "A + 1.0", false},  // integer and float constants
      {"A = NULL", "A = NULL", true},
      {"A = ''", "A = NULL", false},  // a NULL string constant has a type
  };
  // Names match without regard to case but string constants do not, and a constant's type counts
  // as well as its value, so 1 and 1.0 differ.
  for (const auto& c : cases) {
    TExpTreeHolder a = Parse(c.a);
    TExpTreeHolder b = Parse(c.b);
    EXPECT_EQ(SameExpressionTree(a.get(), b.get()), c.same) << c.a << " / " << c.b;
  }
  TExpTreeHolder a = Parse("A");
  EXPECT_TRUE(SameExpressionTree(nullptr, nullptr));
  EXPECT_FALSE(SameExpressionTree(a.get(), nullptr));
  EXPECT_FALSE(SameExpressionTree(nullptr, a.get()));
}

TEST(ExpressionTree, FindColumnTokenSearchesDepthFirst) {
  const struct {
    const char* text;
    const char* column;  // nullptr: none
  } cases[] = {
      {"1 + UPPER(Name)", "Name"},
      {"1 + 2", nullptr},
      {"-A", "A"},
      {"B = A", "B"},
      {"A BETWEEN 1 AND C", "A"},
      {"1 BETWEEN 0 AND C", "C"},
      {"COALESCE(NULL, 1, X)", "X"},
  };
  // Left is searched before Right and arguments in their order: B = A finds B, and 1 BETWEEN 0 AND
  // C passes two constants before it reaches C. CheckBinary in the type checker works on the
  // column found this way.
  for (const auto& c : cases) {
    TExpTreeHolder tree = Parse(c.text);
    const TExpToken* found = FindColumnToken(tree.get());
    if (c.column == nullptr) {
      EXPECT_EQ(found, nullptr) << c.text;
    } else {
      ASSERT_NE(found, nullptr) << c.text;
      EXPECT_EQ(found->ColumnName, c.column) << c.text;
    }
  }
  EXPECT_EQ(FindColumnToken(nullptr), nullptr);
}

TExpTreeHolder Constant(std::uint8_t type, std::uint32_t size) {
  TExpTreeHolder node(NewExpToken());
  node->Kind = kKindConstant;
  node->DataType = type;
  node->SetValueSize(size);
  return node;
}

// `size` counts the terminating zero and must therefore exceed the length of the text: "123" needs
// 4. Only the text is copied, which relies on the value buffer of a new node being zero.
TExpTreeHolder StringConstant(std::string_view text, std::uint32_t size) {
  TExpTreeHolder node = Constant(kFieldTypeString, size);
  std::memcpy(node->Value.data(), text.data(), text.size());
  return node;
}

TEST(AssignNodeValue, ConvertsToTheDestinationType) {
  TExpTreeHolder source = StringConstant("123", 4);
  TExpTreeHolder integer = Constant(kFieldTypeInteger, 4);
  AssignNodeValue(integer.get(), source.get());
  EXPECT_EQ(GetStoredInteger(integer->Value.data()), 123);
  EXPECT_EQ(integer->IsNull, 0);

  // Cut to the destination's size, always terminated.
  TExpTreeHolder text = Constant(kFieldTypeString, 3);
  AssignNodeValue(text.get(), source.get());
  EXPECT_EQ(text->ValueText(), "12");

  TExpTreeHolder number = Constant(kFieldTypeInteger, 4);
  PutStoredInteger(number->Value.data(), -45);
  TExpTreeHolder as_text = Constant(kFieldTypeString, 10);
  AssignNodeValue(as_text.get(), number.get());
  EXPECT_EQ(as_text->ValueText(), "-45");
}

// A null source leaves the old 9 in place, so IsNull has to be tested before a value is read.
TEST(AssignNodeValue, NullSourceSetsOnlyTheNullFlag) {
  TExpTreeHolder source = Constant(kFieldTypeInteger, 4);
  source->IsNull = 1;
  TExpTreeHolder destination = Constant(kFieldTypeInteger, 4);
  PutStoredInteger(destination->Value.data(), 9);
  AssignNodeValue(destination.get(), source.get());
  EXPECT_EQ(destination->IsNull, 1);
  EXPECT_EQ(GetStoredInteger(destination->Value.data()), 9);
}

// Unlike a null source, a text that is no number also wipes the old value: 9 becomes 0.
TEST(AssignNodeValue, FailedConversionZeroesAndMarksNull) {
  TExpTreeHolder source = StringConstant("abc", 4);
  TExpTreeHolder destination = Constant(kFieldTypeInteger, 4);
  PutStoredInteger(destination->Value.data(), 9);
  AssignNodeValue(destination.get(), source.get());
  EXPECT_EQ(destination->IsNull, 1);
  EXPECT_EQ(GetStoredInteger(destination->Value.data()), 0);
}

// A BLOB destination takes the source's size, so its buffer has to grow from 251 bytes to hold
// 400. A string destination keeps its size of 5: four characters and the terminator. The 300 bytes
// taken from the long string include its terminator.
TEST(AssignNodeValue, BlobsCopyBytes) {
  // A long BLOB value into a string: cut to the string's size, terminated.
  TExpTreeHolder blob = Constant(kFieldTypeBlob, 400);
  std::memset(blob->Value.data(), 'x', 400);
  TExpTreeHolder text = Constant(kFieldTypeString, 5);
  AssignNodeValue(text.get(), blob.get());
  EXPECT_EQ(text->ValueText(), "xxxx");
  EXPECT_EQ(text->ValueSize, 5u);

  // Into another BLOB: every byte, and the source's size.
  TExpTreeHolder other = Constant(kFieldTypeBlob, 8);
  AssignNodeValue(other.get(), blob.get());
  EXPECT_EQ(other->ValueSize, 400u);
  EXPECT_EQ(other->Value[399], 'x');

  // A string larger than a value buffer into a BLOB.
  TExpTreeHolder long_text = StringConstant(std::string(299, 'y'), 300);
  TExpTreeHolder memo = Constant(kFieldTypeBlob, 8);
  AssignNodeValue(memo.get(), long_text.get());
  EXPECT_EQ(memo->ValueSize, 300u);
  EXPECT_EQ(memo->Value[298], 'y');
}

TEST(ExpressionTree, AggregateCodesIgnoreCase) {
  EXPECT_EQ(AggregateFunctionCode("sum"), kFuncSum);
  EXPECT_EQ(AggregateFunctionCode("RunSum"), kFuncRunSum);
  EXPECT_EQ(AggregateFunctionCode("COUNT"), kFuncCount);
  EXPECT_EQ(AggregateFunctionCode("min"), kFuncMin);
  EXPECT_EQ(AggregateFunctionCode("Max"), kFuncMax);
  EXPECT_EQ(AggregateFunctionCode("avg"), kFuncAvg);
  EXPECT_EQ(AggregateFunctionCode("TOTAL"), 0);
  EXPECT_EQ(AggregateFunctionCode(""), 0);
}

// Each converted node as CODE[L=..., R=..., T=...] down the links.
std::string DescribeLinks(const TExpToken* node) {
  // A column or constant has no operands, so its Right is free to chain the next list entry, shown
  // as 1>2>3. Other nodes print both links, with ~ for none, and Third only when it is set;
  // ",args" marks a list left in place.
  if (node == nullptr) return "~";
  if (node->Kind == kKindColumn || node->Kind == kKindConstant) {
    std::string text = node->Kind == kKindConstant && node->DataType == kFieldTypeString
                           ? "'" + std::string(node->ValueText()) + "'"
                           : node->Text;
    return node->Right ? text + ">" + DescribeLinks(node->Right) : text;
  }
  std::string text = node->Text + "[" + DescribeLinks(node->Left) + "," + DescribeLinks(node->Right);
  if (node->Third) text += "," + DescribeLinks(node->Third);
  if (!node->Arguments.empty()) text += ",args";
  return text + "]";
}

TEST(ExpressionTree, ConvertArgumentListsMovesArgumentsIntoLinks) {
  const struct {
    const char* text;
    const char* links;
  } cases[] = {
      {"A IN (1, 2, 3)", "IN[A,1>2>3]"},
      {"A NOT IN (1)", "NOT IN[A,1]"},
      {"A BETWEEN 1 AND 5", "BETWEEN[A,1>5]"},
      {"A LIKE 'x%'", "LIKE[A,'x%']"},
      {"UPPER(A) = 'B'", "=[UPPER[A,~],'B']"},
      {"SUBSTRING(A FROM 2 FOR 3)", "SUBSTRING[A,2>3]"},
      {"REPLACE('a' WITH 'b' IN C)", "REPLACE[C,'a'>'b']"},
      {"POS('a' IN C)", "POS[C,'a']"},
      {"TRIM(LEADING ' ' FROM C)", "TRIM[C,' ']"},
      {"CAST(A AS CHAR(10))", "CAST[A,10]"},
      {"ROUND(A TO 2)", "ROUND[A,2]"},
      {"IF(A THEN 1 ELSE 2)", "IF[A,1,2]"},
      {"COALESCE(A, B)", "COALESCE[~,~,args]"},
      {"NOT -A", "NOT[-[A,~],~]"},
  };
  for (const auto& c : cases) {
    TExpTreeHolder tree = Parse(c.text);
    // The operand worked on goes to Left: C is the third argument of REPLACE but ends up there.
    // The others hang from Right as a chain, except that IF puts its last one in Third and
    // COALESCE keeps its list. The type checker reads arguments through GetArgument, so it has to
    // run before this conversion.
    ConvertArgumentLists(tree.get());
    EXPECT_EQ(DescribeLinks(tree.get()), c.links) << c.text;
  }
  // The converted trees above free without leaks, IF's Third included.
}

}  // namespace
}  // namespace kura
