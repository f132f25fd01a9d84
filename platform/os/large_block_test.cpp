#include "platform/os/large_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// Record slabs count on a block being aligned to its size and zero-filled
// (they skip clearing slots never used), also for a block that reuses
// memory given back before.
TEST(LargeBlockTest, BlocksAreAlignedAndZeroFilledEachTime) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto* block = static_cast<std::uint8_t*>(AllocateLargeBlock());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargeBlockBytes, 0u);
    EXPECT_TRUE(std::all_of(block, block + kLargeBlockBytes, [](std::uint8_t b) { return b == 0; }));
    std::fill_n(block, kLargeBlockBytes, std::uint8_t{0xA5});
    FreeLargeBlock(block);
  }
  FreeLargeBlock(nullptr);
}

}  // namespace
}  // namespace platform
