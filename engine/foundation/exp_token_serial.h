#pragma once
// The byte forms in which an expression tree travels to a database server.
//
// A node record is a run of items, each a u32 length and that many bytes:
// Text, Kind, Code, IndexLevel, ColumnName, FieldNumber, ValueSize, Value,
// IsNull, MatchLength, CaseInsensitive, DataType, SubType, Scale, LeftOffset,
// RightOffset, then in the full form the argument count and ArgumentsOffset,
// in the compact form ThirdOffset. Offsets count from the start of the
// buffer, 0 meaning no such child; a node's record comes first, then its
// Left subtree, its Right subtree and its arguments (or Third) in order.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/foundation/exp_token.h"

namespace kura {

// Writes the full form of the tree into `buffer`, which must be empty, and
// returns its size; 0 (nothing written) for no tree.
std::uint32_t WriteExpressionTree(TExpToken* root, std::vector<std::uint8_t>& buffer);
// The compact form, for trees that have passed through ConvertArgumentLists.
std::uint32_t WriteExpressionTreeCompact(TExpToken* root, std::vector<std::uint8_t>& buffer);

// Rebuilds a tree written in the full form from the `size` bytes at `buffer`,
// every node taken from the pool, and returns the bytes it took. No buffer
// gives 0 and leaves `root` unchanged. Every length and count is checked
// against the bytes that remain: a damaged stream raises
// KURA_REMOTEINVREQUEST and builds nothing.
std::uint32_t ReadExpressionTree(const std::uint8_t* buffer, std::size_t size, TExpToken*& root);

}  // namespace kura
