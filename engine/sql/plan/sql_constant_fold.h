#pragma once
// Parts of a checked expression that name no column, parameter or
// sub-select have one value for the whole statement: they are worked out
// once, when the statement is prepared, instead of once per row, and a
// condition comparing a column with such a part then compares it with a
// constant, which the cursor's index ranges can serve.

namespace kura {

class TExpToken;
class TExpressionContext;

// Replaces, in place, each largest constant part of the checked tree by a
// constant node of the same type and size holding its value. A part is
// left as it is when its value is NULL (a filter reads a comparison with a
// NULL constant as a test for blanks, not as unknown), when it is a truth
// value (conditions keep their comparisons), or when working it out fails
// (the failure belongs to the rows that reach it).
void FoldSqlConstants(TExpToken* node, TExpressionContext* context);

}  // namespace kura
