#pragma once
// Evaluation of a type-checked (and usually prepared) expression tree for one
// record.

#include <cstdint>

namespace kura {

class TExpToken;
class TExpressionContext;

// The value of the tree for the record (which may be nullptr) as a new node
// from the node pool, which the caller returns with FreeExpToken: a constant
// (a column reference for a sub-select) with the node's type, subtype, size
// and scale and the computed value and NULL flag, without children. Columns
// are read through `owner` (nullptr: none can be read; a column that came
// from a quoted text then keeps its text).
TExpToken* EvaluateExpression(const TExpToken* node, const std::uint8_t* record,
                              TExpressionContext* owner, std::uint16_t language_id,
                              std::uint16_t sort_id);

}  // namespace kura
