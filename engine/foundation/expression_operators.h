#pragma once
// One operator of an expression on operand values already evaluated: the
// binary operators by operand type with their NULL rules, the unary
// operators, and the partial or case-insensitive text comparison that
// preparation makes of = and <> against texts. Texts compare under the
// table's language and sort id.

#include <cstdint>

namespace kura {

class TExpToken;

// Writes left op right into `result`, whose type, subtype, size and scale
// are set. Only the low 7 bits of the code count; codes other than the
// comparisons, AND, OR and + - * / leave the result as it was, and so does a
// pair of types an operator does not combine. Division by zero gives NULL;
// integer and currency arithmetic that overflows raises an engine error.
void EvaluateOperator(std::uint8_t op, const TExpToken* left, const TExpToken* right,
                      TExpToken* result, std::uint16_t language_id, std::uint16_t sort_id);

// IS NULL (1), IS NOT NULL (2), NOT, negation and unary plus.
void EvaluateUnary(std::uint8_t op, const TExpToken* operand, TExpToken* result);

// = (3) or <> (4) of two texts: whole texts when match_length is 0, else only
// that many leading bytes.
void EvaluateStringComparison(std::uint8_t op, std::uint32_t match_length, bool case_insensitive,
                              const TExpToken* left, const TExpToken* right, TExpToken* result,
                              std::uint16_t language_id, std::uint16_t sort_id);

}  // namespace kura
