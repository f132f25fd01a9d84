/*
 * Picks one of two values with a single comparison, one pair of functions for nearly every width,
 * so that arguments and result share a fixed type and the call can be a constant expression.
 */
#pragma once
// The larger or smaller of two values of one type.

#include <cstdint>

namespace kura {

constexpr std::int32_t IntMax(std::int32_t a, std::int32_t b) { return a > b ? a : b; }
constexpr std::int32_t IntMin(std::int32_t a, std::int32_t b) { return a < b ? a : b; }
constexpr std::int64_t Int64Max(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
constexpr std::int64_t Int64Min(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
constexpr std::uint16_t WordMax(std::uint16_t a, std::uint16_t b) { return a > b ? a : b; }
constexpr std::uint16_t WordMin(std::uint16_t a, std::uint16_t b) { return a < b ? a : b; }
constexpr std::int16_t SmallIntMax(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
constexpr std::int16_t SmallIntMin(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
// Currency values: 64-bit counts of ten-thousandths.
constexpr std::int64_t CurrencyMax(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
constexpr std::int64_t CurrencyMin(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
// A comparison with NaN is false, so b comes back whenever either argument is NaN:
// ExtendedMax(NaN, 1) gives 1, while ExtendedMax(1, NaN) gives NaN. ExtendedMin does the same.
constexpr long double ExtendedMax(long double a, long double b) { return a > b ? a : b; }
constexpr long double ExtendedMin(long double a, long double b) { return a < b ? a : b; }
constexpr std::uint8_t ByteMax(std::uint8_t a, std::uint8_t b) { return a > b ? a : b; }

}  // namespace kura
