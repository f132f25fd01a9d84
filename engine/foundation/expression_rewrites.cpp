/*
 * Inspects and reshapes expression trees in place. The tests walk down through Left, Right and
 * Arguments or climb by Parent, so the climbing ones need the parent links to be set beforehand.
 * The rewriting functions relink existing nodes and add new ones from the pool, which then belong
 * to the tree.
 */
#include "engine/foundation/expression_rewrites.h"

#include <algorithm>
#include <utility>

#include "engine/foundation/field_types.h"
#include "engine/foundation/stored_values.h"

namespace kura {
namespace {

// Skips a whole chain of NOTs, so NOT NOT (a OR b) yields the OR. The result is null for a null
// node or a NOT without an operand.
const TExpToken* BelowNots(const TExpToken* node) {
  while (node != nullptr && node->Kind == kKindUnary && node->Code == kOpNot) node = node->Left;
  return node;
}

bool IsBinaryWith(const TExpToken* node, std::uint8_t code) {
  return node != nullptr && node->Kind == kKindBinary && node->Code == code;
}

// Tests the node itself first, then its operands, and stops at the first hit. A text comparison
// node is always tested, but its operands are searched only if through_string_compare is set. Null
// arguments count as no hit.
template <typename Test>
bool AnyBelow(const TExpToken* node, bool through_string_compare, Test test) {
  if (node == nullptr) return false;
  if (test(node)) return true;
  switch (node->Kind) {
    case kKindUnary:
      return AnyBelow(node->Left, through_string_compare, test);
    case kKindStringCompare:
      if (!through_string_compare) return false;
      [[fallthrough]];
    case kKindBinary:
      return AnyBelow(node->Left, through_string_compare, test) ||
             AnyBelow(node->Right, through_string_compare, test);
    case kKindFunction:
    case kKindPredicate:
      for (const TExpToken* argument : node->Arguments) {
        if (AnyBelow(argument, through_string_compare, test)) return true;
      }
      return false;
    default:
      return false;
  }
}

// The slot of the parent that holds the child, or nullptr.
TExpToken** SlotOf(TExpToken* parent, const TExpToken* child) {
  if (parent == nullptr) return nullptr;
  if (parent->Left == child) return &parent->Left;
  if (parent->Right == child) return &parent->Right;
  return nullptr;
}

}  // namespace

bool IsOrExpression(const TExpToken* node) { return IsBinaryWith(BelowNots(node), kOpOr); }

bool IsAndExpression(const TExpToken* node) { return IsBinaryWith(BelowNots(node), kOpAnd); }

// Begins with the given node, not its parent. Binary nodes are passed over; the first unary node
// decides, and another kind ends the climb with false.
bool HasNotAncestor(const TExpToken* node) {
  while (node != nullptr) {
    if (node->Kind == kKindUnary) return node->Code == kOpNot;
    if (node->Kind != kKindBinary) return false;
    node = node->Parent;
  }
  return false;
}

bool HasColumnReference(const TExpToken* node) {
  return AnyBelow(node, true, [](const TExpToken* n) { return n->Kind == kKindColumn; });
}

bool HasAggregateFunction(const TExpToken* node) {
  return AnyBelow(node, false, [](const TExpToken* n) {
    // A range test, which relies on the aggregate codes lying together from kFuncSum to kFuncAvg.
    return n->Kind == kKindFunction && n->Code >= kFuncSum && n->Code <= kFuncAvg;
  });
}

// Turns a condition such as Flag into Flag = True. The node keeps its address, so whatever points
// to it stays valid; its old content moves into a copy that becomes the left operand, and the
// children are linked to that copy.
void RewriteAsTrueComparison(TExpToken* node) {
  TExpTreeHolder copy(NewExpToken());
  TExpTreeHolder truth(NewExpToken());
  copy->Assign(*node);
  copy->Parent = node;
  for (TExpToken* argument : copy->Arguments) {
    if (argument != nullptr) argument->Parent = copy.get();
  }
  if (copy->Left != nullptr) copy->Left->Parent = copy.get();
  if (copy->Right != nullptr) copy->Right->Parent = copy.get();

  truth->Kind = kKindConstant;
  truth->Text = "True";
  truth->DataType = kFieldTypeBoolean;
  truth->SetValueSize(2);
  PutStoredBoolean(truth->Value.data(), true);
  truth->Parent = node;

  node->Kind = kKindBinary;
  node->Text = "=";
  node->Code = kOpEqual;
  node->DataType = kFieldTypeBoolean;
  node->SubType = 0;
  node->Scale = 0;
  node->SetValueSize(2);
  std::fill(node->Value.begin(), node->Value.begin() + 2, 0);
  node->IsNull = 0;
  node->ColumnName.clear();
  node->TableName.clear();
  node->FieldNumber = 0;
  node->SourceTable = nullptr;
  node->WasStringConstant = 0;
  // The arguments now hang from the copy, so this node must let go of them.
  node->Arguments.clear();
  node->Left = copy.release();
  node->Right = truth.release();
}

// Keeps the meaning only together with a swap of the operands: a < b is b > a. Operators such as =
// and <> stay as they are, and Text is not changed.
void MirrorComparisonOperator(TExpToken* node) {
  switch (node->Code) {
    case kOpGreater: node->Code = kOpLess; break;
    case kOpLess: node->Code = kOpGreater; break;
    case kOpGreaterOrEqual: node->Code = kOpLessOrEqual; break;
    case kOpLessOrEqual: node->Code = kOpGreaterOrEqual; break;
    default: break;
  }
}

void SwapOperands(TExpToken* node) { std::swap(node->Left, node->Right); }

TExpToken* ReverseComparison(TExpToken* node) {
  MirrorComparisonOperator(node);
  SwapOperands(node);
  return node;
}

void SwapTokens(TExpToken* a, TExpToken* b) {
  // Both slots are looked up before either is written. With a and b under one parent, a later
  // search for b would find it in the slot just given to it.
  TExpToken** slot_a = SlotOf(a->Parent, a);
  TExpToken** slot_b = SlotOf(b->Parent, b);
  if (slot_a != nullptr) *slot_a = b;
  if (slot_b != nullptr) *slot_b = a;
  std::swap(a->Parent, b->Parent);
}

void AppendCondition(TExpToken*& tree, TExpToken* condition) {
  if (tree == nullptr) {
    tree = condition;
    return;
  }
  TExpToken* node = NewExpToken();
  node->Kind = kKindBinary;
  // A condition still linked to a parent brings that parent's operator along, so one taken from an
  // OR is joined with OR. The parent must therefore still exist at this point.
  if (condition->Parent != nullptr) {
    node->Text = condition->Parent->Text;
    node->Code = condition->Parent->Code;
  } else {
    node->Text = "AND";
    node->Code = kOpAnd;
  }
  node->DataType = kFieldTypeBoolean;
  node->SetValueSize(2);
  // The earlier tree goes to the left, so three conditions become ((a AND b) AND c).
  node->Left = tree;
  node->Right = condition;
  tree = node;
}

bool IsUpperFunction(const TExpToken* node) {
  return node != nullptr && node->Kind == kKindFunction && node->Code == kFuncUpper;
}

bool IsCaseFunctionOfColumn(const TExpToken* node) {
  return node != nullptr && node->Kind == kKindFunction &&
         (node->Code == kFuncUpper || node->Code == kFuncLower) && node->Arguments.size() == 1 &&
         node->Arguments[0] != nullptr && node->Arguments[0]->Kind == kKindColumn;
}

bool IsTextSearchFunction(const TExpToken* node) {
  return node != nullptr && node->Kind == kKindFunction && node->Code == kFuncTextSearch;
}

}  // namespace kura
