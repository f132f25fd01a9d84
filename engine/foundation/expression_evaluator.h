#pragma once
// Evaluation of a type-checked (and usually prepared) expression tree for one
// record.

#include <cstddef>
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

// The same value held in the evaluating thread's own nodes for as long as
// this lives, so that a tree evaluated record after record makes no node.
// Values held at the same time end in the reverse order of their making,
// as scoped locals do.
class TExpressionValue {
 public:
  TExpressionValue(const TExpToken* node, const std::uint8_t* record, TExpressionContext* owner,
                   std::uint16_t language_id, std::uint16_t sort_id);
  ~TExpressionValue();
  TExpressionValue(const TExpressionValue&) = delete;
  TExpressionValue& operator=(const TExpressionValue&) = delete;

  const TExpToken& operator*() const { return *value_; }
  const TExpToken* operator->() const { return value_; }

 private:
  std::size_t mark_;
  const TExpToken* value_ = nullptr;
};

}  // namespace kura
