/*
 * Checks the type rules against tables of operand types and expected answers. Each test walks its
 * table and puts a row's codes to the function under test; the size test builds three nodes per
 * row for that, and the last test adds single checks before its table. The EXPECT macros let a
 * loop go on after a wrong row, so one run shows all the rows that fail, named by the codes
 * streamed behind the check. The rules depend on operand order, so several pairs appear both ways
 * round.
 */
#include "engine/foundation/expression_types.h"

#include <gtest/gtest.h>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/field_types.h"

namespace kura {
namespace {

// As an operand this is a node without a type; as an expected result it means that the operator
// does not combine the pair.
constexpr std::uint8_t kUntyped = 0;
// Aliases that keep a table row on one line; the tests follow the type codes if those are
// renumbered.
constexpr std::uint8_t S = kFieldTypeString;
constexpr std::uint8_t D = kFieldTypeDate;
constexpr std::uint8_t B = kFieldTypeBlob;
constexpr std::uint8_t L = kFieldTypeBoolean;
constexpr std::uint8_t I16 = kFieldTypeSmallInt;
constexpr std::uint8_t I32 = kFieldTypeInteger;
constexpr std::uint8_t F = kFieldTypeFloat;
constexpr std::uint8_t N = kFieldTypeBCD;
constexpr std::uint8_t Y = kFieldTypeBytes;
constexpr std::uint8_t T = kFieldTypeTime;
constexpr std::uint8_t TS = kFieldTypeTimestamp;
constexpr std::uint8_t W = kFieldTypeWord;
constexpr std::uint8_t I64 = kFieldTypeLargeInt;
constexpr std::uint8_t kMemo = kSubTypeMemo;
constexpr std::uint8_t kMoney = kSubTypeMoney;

// The refused rows mark the borders of the rules: a date equals a timestamp but a time does not,
// and word + timestamp passes where float + date fails. A plain BLOB, subtype 0, is refused where
// a memo is accepted.
TEST(ExpressionTypes, OperandCompatibility) {
  const struct {
    std::uint8_t op, left, left_sub, right, right_sub;
    bool compatible;
  } cases[] = {
      // The right operand may always be untyped; an untyped left takes nothing.
      {kOpEqual, I32, 0, kUntyped, 0, true},
      {kOpLess, kUntyped, 0, I32, 0, false},
      {kOpDivide, B, 0, kUntyped, 0, true},
      // = and <>.
      {kOpEqual, S, 0, B, kMemo, true},
      {kOpEqual, B, kMemo, S, 0, true},
      {kOpEqual, B, 0, B, 0, false},
      {kOpEqual, S, 0, I32, 0, false},
      {kOpEqual, D, 0, TS, 0, true},
      {kOpNotEqual, TS, 0, D, 0, true},
      {kOpEqual, T, 0, TS, 0, false},
      {kOpEqual, L, 0, L, 0, true},
      {kOpEqual, Y, 0, Y, 0, true},
      {kOpEqual, I16, 0, N, 0, true},
      {kOpEqual, W, 0, F, 0, true},
      {kOpEqual, I32, 0, D, 0, false},
      // Ordered comparisons refuse booleans and bytes.
      {kOpGreater, L, 0, L, 0, false},
      {kOpLessOrEqual, Y, 0, Y, 0, false},
      {kOpLess, S, 0, S, 0, true},
      {kOpGreaterOrEqual, I64, 0, F, 0, true},
      // AND, OR.
      {kOpAnd, L, 0, L, 0, true},
      {kOpOr, L, 0, I32, 0, false},
      // +.
      {kOpAdd, S, 0, B, kMemo, true},
      {kOpAdd, B, 0, S, 0, false},
      {kOpAdd, D, 0, I16, 0, true},
      {kOpAdd, D, 0, F, 0, false},
      {kOpAdd, W, 0, TS, 0, true},
      {kOpAdd, F, 0, D, 0, false},
      {kOpAdd, N, 0, I64, 0, true},
      {kOpAdd, T, 0, T, 0, false},
      // -.
      {kOpSubtract, D, 0, D, 0, true},
      {kOpSubtract, D, 0, TS, 0, false},
      {kOpSubtract, T, 0, I32, 0, true},
      {kOpSubtract, TS, 0, T, 0, true},
      {kOpSubtract, I32, 0, D, 0, false},
      {kOpSubtract, S, 0, S, 0, false},
      // * and /.
      {kOpMultiply, N, 0, F, 0, true},
      {kOpDivide, D, 0, I32, 0, false},
      // Only the low 7 bits of the code count; other codes take nothing.
      {kOpEqual | 0x80, I32, 0, I32, 0, true},
      {kOpNot, L, 0, L, 0, false},
  };
  for (const auto& c : cases) {
    // The codes are streamed as int because a std::uint8_t would print as a character.
    EXPECT_EQ(OperandTypesCompatible(c.op, c.left, c.left_sub, c.right, c.right_sub),
              c.compatible)
        << int(c.op) << " " << int(c.left) << "/" << int(c.left_sub) << " " << int(c.right)
        << "/" << int(c.right_sub);
  }
}

// The closest neighbours differ: timestamp - timestamp is a float but timestamp - date an integer,
// and integer / integer is a float but BCD / integer a BCD. Smallint + word gives an integer, as
// no sum of numbers is narrower than that.
TEST(ExpressionTypes, BinaryResultTypes) {
  const struct {
    std::uint8_t op, left, right, result;
  } cases[] = {
      {kOpLess, S, S, L},
      {kOpOr, L, L, L},
      {kOpAdd, S, S, S},
      {kOpAdd, S, B, B},
      {kOpAdd, B, S, B},
      {kOpAdd, D, I64, D},
      {kOpAdd, T, W, T},
      {kOpAdd, I16, TS, TS},
      {kOpAdd, I16, W, I32},
      {kOpAdd, I32, I64, I64},
      {kOpAdd, I64, D, D},
      {kOpAdd, W, N, N},
      {kOpAdd, N, F, F},
      {kOpAdd, F, N, F},
      {kOpAdd, N, I64, N},
      {kOpAdd, L, L, kUntyped},
      {kOpSubtract, D, D, I32},
      {kOpSubtract, D, I16, D},
      {kOpSubtract, T, T, I32},
      {kOpSubtract, TS, D, I32},
      {kOpSubtract, TS, T, I32},
      {kOpSubtract, TS, TS, F},
      {kOpSubtract, TS, I32, TS},
      {kOpSubtract, I32, N, N},
      {kOpMultiply, I16, I16, I32},
      {kOpMultiply, W, I64, I64},
      {kOpMultiply, N, F, F},
      {kOpMultiply, N, I32, N},
      {kOpDivide, I32, I32, F},
      {kOpDivide, I16, N, N},
      {kOpDivide, I64, F, F},
      {kOpDivide, N, I32, N},
      {kOpDivide, N, F, F},
      {kOpDivide, S, S, kUntyped},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BinaryResultType(c.op, c.left, c.right), c.result)
        << int(c.op) << " " << int(c.left) << " " << int(c.right);
  }
}

// Money crosses + and * from either side, but - and / only from the left, so float - money and
// integer / money expect 0. Comparing two money values gives a boolean, which has no subtype.
TEST(ExpressionTypes, SubtypesFollowMemoAndMoney) {
  const struct {
    std::uint8_t op, left, left_sub, right, right_sub, result;
  } cases[] = {
      {kOpAdd, S, 0, B, kMemo, kMemo},
      {kOpAdd, B, kMemo, S, 0, kMemo},
      {kOpAdd, F, kMoney, I32, 0, kMoney},
      {kOpAdd, I32, 0, F, kMoney, kMoney},
      {kOpMultiply, F, 0, F, kMoney, kMoney},
      {kOpSubtract, F, kMoney, F, 0, kMoney},
      {kOpSubtract, F, 0, F, kMoney, 0},
      {kOpDivide, I32, 0, F, kMoney, 0},
      {kOpEqual, F, kMoney, F, kMoney, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BinaryResultSubtype(c.op, c.left, c.left_sub, c.right, c.right_sub), c.result)
        << int(c.op) << " " << int(c.left) << "/" << int(c.left_sub) << " " << int(c.right) << "/"
        << int(c.right_sub);
  }
}

TEST(ExpressionTypes, ResultSizesAndScales) {
  // Builds a node with the type, size and scale of a row. The holder owns the node, so it is freed
  // at the end of each round.
  const auto operand = [](std::uint8_t type, std::uint32_t size, std::uint8_t scale) {
    TExpTreeHolder node(NewExpToken());
    node->DataType = type;
    node->SetValueSize(size);
    node->Scale = scale;
    return node;
  };
  // Apart from concatenation, the result type sets the size and not the operands: two smallints of
  // 2 bytes give an integer of 4, two integers of 4 bytes a boolean of 2. The BCD row expects the
  // larger scale, max(2, 4) = 4.
  const struct {
    std::uint8_t op, left;
    std::uint32_t left_size;
    std::uint8_t left_scale, right;
    std::uint32_t right_size;
    std::uint8_t right_scale;
    std::uint32_t size;
    std::uint8_t scale;
  } cases[] = {
      // Concatenation holds both texts: (11 - 1) + (6 - 1) + 1.
      {kOpAdd, S, 11, 0, S, 6, 0, 16, 0},
      // Two long texts grow past one value buffer.
      {kOpAdd, S, 251, 0, S, 251, 0, 501, 0},
      {kOpAdd, N, 34, 2, N, 34, 4, 34, 4},
      {kOpAdd, I16, 2, 0, I16, 2, 0, 4, 0},
      {kOpSubtract, TS, 8, 0, TS, 8, 0, 8, 0},
      {kOpLess, I32, 4, 0, I32, 4, 0, 2, 0},
  };
  for (const auto& c : cases) {
    // The result node starts untyped with size 0, so a size that was never set would show up in
    // the check.
    TExpTreeHolder node = operand(0, 0, 0);
    node->Code = c.op;
    const TExpTreeHolder left = operand(c.left, c.left_size, c.left_scale);
    const TExpTreeHolder right = operand(c.right, c.right_size, c.right_scale);
    SetBinaryResultType(node.get(), left.get(), right.get());
    EXPECT_EQ(node->ValueSize, c.size) << int(c.op) << " " << int(c.left);
    EXPECT_EQ(node->Scale, c.scale) << int(c.op) << " " << int(c.left);
    // ValueSize alone could claim more bytes than the buffer holds; for the 501-byte text this
    // proves that the buffer grew too.
    EXPECT_GE(node->Value.size(), node->ValueSize);
  }
}

TEST(ExpressionTypes, UnaryOperandsAndCasts) {
  // A word holds no sign, so minus is refused for it while plus is allowed.
  EXPECT_FALSE(UnaryOperandTypeValid(kOpNegate, W));
  EXPECT_TRUE(UnaryOperandTypeValid(kOpUnaryPlus, W));
  EXPECT_TRUE(UnaryOperandTypeValid(kOpNegate, TS));
  EXPECT_FALSE(UnaryOperandTypeValid(kOpNegate, S));
  EXPECT_TRUE(UnaryOperandTypeValid(kOpNot, L));
  EXPECT_FALSE(UnaryOperandTypeValid(kOpNot, I32));
  EXPECT_EQ(UnaryResultType(kOpNot, L), L);
  EXPECT_EQ(UnaryResultType(kOpNegate, N), N);

  // The rows mark the uneven spots: BCD casts to boolean but float does not, and boolean casts to
  // smallint but not to integer. An untyped target refuses a string, while an untyped argument is
  // accepted for a date.
  const struct {
    std::uint8_t target, argument;
    bool compatible;
  } casts[] = {
      {S, TS, true},       {B, L, true},    {D, TS, true},   {D, T, false},
      {T, D, false},       {TS, T, true},   {L, F, false},   {L, N, true},
      {I16, L, true},      {I32, L, false}, {F, Y, true},    {I64, D, false},
      {kUntyped, S, false}, {D, kUntyped, true},
  };
  for (const auto& c : casts) {
    EXPECT_EQ(CastTypesCompatible(c.target, c.argument), c.compatible)
        << int(c.target) << " " << int(c.argument);
  }
}

}  // namespace
}  // namespace kura
