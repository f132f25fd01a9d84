#pragma once
// Record IDs and auto-increment values stay positive: after the largest
// 32-bit signed value the count starts again at 1.

#include <cstdint>

namespace kura {

inline constexpr std::uint32_t kMaxRecordID = 2147483647;

constexpr std::uint32_t NextRecordID(std::uint32_t n) { return n >= kMaxRecordID ? 1 : n + 1; }

// Whether a record can carry the ID: 0 marks no record, and the counter
// never reaches a value above kMaxRecordID.
constexpr bool IsStorableRecordID(std::uint32_t id) { return id >= 1 && id <= kMaxRecordID; }

}  // namespace kura
