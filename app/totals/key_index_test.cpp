#include "app/totals/key_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace app {
namespace {

// Keys that differ in one half only, in their top or bottom bits, and the
// zero key, many enough to grow the table several times: each keeps the
// position it was given, and a key met again is not added twice.
TEST(KeyIndexTest, EachKeyKeepsItsPositionThroughGrowth) {
  std::vector<std::uint64_t> keys = {0, 1, std::uint64_t{1} << 63, TKeyIndex::KeyOf(1, 0), ~std::uint64_t{0}};
  for (int first = 0; first < 60; ++first)
    for (int second = 0; second < 50; ++second) keys.push_back(TKeyIndex::KeyOf(first * 7 + 2, second));
  TKeyIndex index;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(index.FindOrAdd(keys[i]), static_cast<int>(i)) << i;
    ASSERT_EQ(index.FindOrAdd(keys[i]), static_cast<int>(i)) << i;
  }
  EXPECT_EQ(index.Size(), static_cast<int>(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(index.FindOrAdd(keys[i]), static_cast<int>(i)) << i;
  EXPECT_EQ(index.Size(), static_cast<int>(keys.size()));
  EXPECT_NE(TKeyIndex::KeyOf(1, 2), TKeyIndex::KeyOf(2, 1));
}

}  // namespace
}  // namespace app
