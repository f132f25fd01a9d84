#pragma once
// The type rules of the expression language: which operand types an operator
// or CAST accepts, and the type, subtype, size and scale of its result.

#include <cstdint>

namespace kura {

class TExpToken;

// Smallint, integer, float, BCD, word, largeint.
bool IsNumericType(std::uint8_t type);
// Smallint, integer, word, largeint.
bool IsIntegerType(std::uint8_t type);
// Date, time, timestamp.
bool IsTemporalType(std::uint8_t type);
// A string, or a BLOB of text (memo).
bool IsStringOrMemo(std::uint8_t type, std::uint8_t subtype);
// A string or any BLOB.
bool IsStringOrBlob(std::uint8_t type);

// Whether the right operand's type may stand beside the left operand's type
// under the binary operator (low 7 bits of the code). An untyped right
// operand always may; an untyped left operand never.
bool OperandTypesCompatible(std::uint8_t op, std::uint8_t left_type, std::uint8_t left_subtype,
                            std::uint8_t right_type, std::uint8_t right_subtype);

bool UnaryOperandTypeValid(std::uint8_t op, std::uint8_t type);
std::uint8_t UnaryResultType(std::uint8_t op, std::uint8_t type);
std::uint8_t UnaryResultSubtype(std::uint8_t op, std::uint8_t type, std::uint8_t subtype);

// Untyped (0) for a pair of types the operator does not combine.
std::uint8_t BinaryResultType(std::uint8_t op, std::uint8_t left_type, std::uint8_t right_type);
std::uint8_t BinaryResultSubtype(std::uint8_t op, std::uint8_t left_type,
                                 std::uint8_t left_subtype, std::uint8_t right_type,
                                 std::uint8_t right_subtype);
// Sets the node's type, subtype, value size and scale from its operands.
void SetBinaryResultType(TExpToken* node, const TExpToken* left, const TExpToken* right);

// The value size of a result of the type: 2, 4, 8 or 34 (BCD); a BLOB
// result holds its 8-byte reference. 0 for types whose size varies.
std::uint32_t FixedValueSize(std::uint8_t type);

// Whether CAST may turn a value of the argument type into the target type.
bool CastTypesCompatible(std::uint8_t target_type, std::uint8_t argument_type);

}  // namespace kura
