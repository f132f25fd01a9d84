#pragma once
// What the filter optimisation and the range collection share: the two keys
// of an index range and the codes of the null tests.

#include <array>
#include <cstdint>

#include "engine/storage/cursor/data_cursor.h"

namespace kura {

// Unary null tests (IS NULL, IS NOT NULL), also as range operators.
inline constexpr std::uint8_t kNullTest = 1;
inline constexpr std::uint8_t kNotNullTest = 2;

// Low and high key in the order of the active index (exchanged for a
// descending one), padded after the compared part.
struct TDataCursor::TRangeKeys {
  std::array<std::uint8_t, kCursorKeyBufferSize> Low{};
  std::array<std::uint8_t, kCursorKeyBufferSize> High{};
};

}  // namespace kura
