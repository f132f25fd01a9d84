// Constant parts of checked expressions worked out once.

#include "engine/sql/plan/sql_constant_fold.h"

#include <algorithm>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/exp_token.h"
#include "engine/foundation/expression_evaluator.h"
#include "engine/foundation/field_types.h"

namespace kura {
namespace {

// Functions whose value is not given by their arguments alone: aggregates,
// text searches of a column, and the counters of a table.
bool FoldableFunction(std::uint8_t code) {
  return !(code >= kFuncSum && code <= kFuncAvg) && code != kFuncTextSearch && code != kFuncTextOccurs &&
         code != kFuncLastAutoInc && code != kFuncIdentCurrent;
}

// Whether the node's value is the same for every row of every execution.
bool IsConstantPart(const TExpToken* node) {
  if (node == nullptr) return true;
  if (node->Third != nullptr) return false;
  switch (node->Kind) {
    case kKindConstant:
      return node->IsParameter == 0;
    case kKindUnary:
    case kKindBinary:
    case kKindStringCompare:
      break;
    case kKindFunction:
      if (!FoldableFunction(node->Code)) return false;
      break;
    case kKindPredicate:
      if (node->Code == kPredInSelect || node->Code == kPredNotInSelect) return false;
      break;
    default:
      return false;
  }
  if (!IsConstantPart(node->Left) || !IsConstantPart(node->Right)) return false;
  return std::all_of(node->Arguments.begin(), node->Arguments.end(),
                     [](const TExpToken* argument) { return IsConstantPart(argument); });
}

// The node made the constant `value`, when the value fits what the check
// gave the node; false leaves the node as it was.
bool TakeConstantValue(TExpToken& node, const TExpToken& value) {
  if (value.IsNull != 0 || value.DataType != node.DataType || value.SubType != node.SubType ||
      value.Scale != node.Scale || value.ValueSize > node.ValueSize) {
    return false;
  }
  FreeExpressionTree(node.Left);
  FreeExpressionTree(node.Right);
  for (TExpToken*& argument : node.Arguments) FreeExpressionTree(argument);
  node.Left = nullptr;
  node.Right = nullptr;
  node.Arguments.clear();
  node.Kind = kKindConstant;
  node.Code = 0;
  node.IsNull = 0;
  // The checked size stays: the column or comparison it feeds was sized by it.
  const std::uint32_t size = node.ValueSize;
  node.Value = value.Value;
  node.Value.resize(std::max<std::size_t>({node.Value.size(), size, kMinValueCapacity}), 0);
  node.ValueSize = size;
  return true;
}

}  // namespace

void FoldSqlConstants(TExpToken* node, TExpressionContext* context) {
  if (node == nullptr || node->Kind == kKindConstant) return;
  if (node->DataType != kFieldTypeBoolean && node->DataType != kFieldTypeBlob && IsConstantPart(node)) {
    TExpTreeHolder value;
    try {
      value.reset(EvaluateExpression(node, nullptr, context, 0, 0));
    } catch (const EKuraEngineError&) {
      return;
    }
    if (TakeConstantValue(*node, *value)) return;
  }
  FoldSqlConstants(node->Left, context);
  FoldSqlConstants(node->Right, context);
  for (TExpToken* argument : node->Arguments) FoldSqlConstants(argument, context);
}

}  // namespace kura
