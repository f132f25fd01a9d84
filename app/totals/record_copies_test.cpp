#include "app/totals/record_copies.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace app {
namespace {

// Records of 5 bytes in blocks that hold 3, 1, or as many as fit: each copy
// reads back as given, across block edges, and does not move when more are
// added.
TEST(RecordCopiesTest, EachCopyReadsBackAsGivenAcrossBlocks) {
  for (const std::size_t per_block : {3, 1, 0}) {
    SCOPED_TRACE(per_block);
    TRecordCopies copies(5, per_block);
    const std::uint8_t* first = nullptr;
    for (std::uint32_t n = 0; n < 10; ++n) {
      const std::array<std::uint8_t, 5> record{static_cast<std::uint8_t>(n), 1, 2, 3, static_cast<std::uint8_t>(200 + n)};
      ASSERT_EQ(copies.Add(record.data()), n);
      if (n == 0) first = copies.At(0);
    }
    EXPECT_EQ(copies.Count(), 10u);
    EXPECT_EQ(copies.At(0), first);
    for (std::uint32_t n = 0; n < 10; ++n) {
      const std::uint8_t* copy = copies.At(n);
      EXPECT_EQ(copy[0], n);
      EXPECT_EQ(copy[3], 3);
      EXPECT_EQ(copy[4], 200 + n);
    }
  }
}

}  // namespace
}  // namespace app
