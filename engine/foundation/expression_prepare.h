#pragma once
// Preparing an expression once before it is evaluated for many records: the
// parts that do not depend on the record are computed in advance and brought
// to the type they are compared with, and = and <> against texts, and LIKE
// patterns that end in %, become prefix, whole-text or case-insensitive text
// comparisons that the filter optimisation can also turn into index ranges.

#include <cstdint>
#include <string_view>

namespace kura {

class TExpToken;
class TExpressionContext;

// How PrepareExpression compares texts.
struct TPrepareOptions {
  // Texts compare without case.
  bool CaseInsensitive = false;
  // A trailing "*" stays an ordinary character.
  bool NoPartialCompare = false;
};

// A prepared copy of the tree from the node pool, freed with
// FreeExpressionTree.
TExpToken* PrepareExpression(const TExpToken* node, TExpressionContext* owner,
                             std::uint16_t language_id, std::uint16_t sort_id,
                             TPrepareOptions options);

// The expression's value without a record, as a constant from the pool,
// brought to the model's numeric or temporal type where the value is the
// same in that type.
TExpToken* EvaluateAsType(const TExpToken* model, const TExpToken* expression,
                          TExpressionContext* owner, std::uint16_t language_id,
                          std::uint16_t sort_id);

// Writes the source value converted to the model's data type into
// `destination` (a value buffer). False, leaving the destination alone, for
// a pair of types it does not convert or a value beyond the target's range.
bool ConvertNumericValue(const TExpToken* source, const std::uint8_t* source_value,
                         const TExpToken* model, std::uint8_t* destination);

// Whether every wildcard of the text stands in one run at its end, after at
// least one other character.
bool HasOnlyTrailingWildcards(std::string_view text, char wildcard);

}  // namespace kura
