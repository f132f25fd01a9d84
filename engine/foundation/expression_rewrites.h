#pragma once
// Small questions about expression trees and the rewrites that type checking,
// preparation, the filter optimisation and the SQL engine make on them.

#include "engine/foundation/exp_token.h"

namespace kura {

// Below any chain of NOTs, the node is a binary OR (AND).
bool IsOrExpression(const TExpToken* node);
bool IsAndExpression(const TExpToken* node);
// nullptr: false; a unary node: whether it is NOT; a binary node: asks its
// parent; any other node: false.
bool HasNotAncestor(const TExpToken* node);
// A column reference anywhere in the tree (constants and sub-selects hold
// none).
bool HasColumnReference(const TExpToken* node);
// An aggregate (SUM ... AVG) anywhere in the tree.
bool HasAggregateFunction(const TExpToken* node);

// Turns a boolean term that stands alone as a condition into term = True:
// the node becomes the = node and a copy of it (taking its arguments) its
// left operand.
void RewriteAsTrueComparison(TExpToken* node);

// = and <> stay; > and <, >= and <= exchange.
void MirrorComparisonOperator(TExpToken* node);
void SwapOperands(TExpToken* node);
// Both of the above: a < b becomes b > a.
TExpToken* ReverseComparison(TExpToken* node);
// Exchanges two nodes between their parents' Left and Right links.
void SwapTokens(TExpToken* a, TExpToken* b);
// An empty tree becomes the condition; otherwise a new boolean node joins
// the tree (left) and the condition (right) with the condition's parent's
// operator, or AND when it has no parent.
void AppendCondition(TExpToken*& tree, TExpToken* condition);

// A function node UPPER.
bool IsUpperFunction(const TExpToken* node);
// UPPER or LOWER of exactly one argument, a column reference.
bool IsCaseFunctionOfColumn(const TExpToken* node);
bool IsTextSearchFunction(const TExpToken* node);

}  // namespace kura
