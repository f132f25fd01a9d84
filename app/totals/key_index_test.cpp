#include "app/totals/key_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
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

// Pairs of numbers met in a mixed order, the square growing with them,
// then numbers past its largest side, which move every pair to the key
// index: each pair keeps its position and its two numbers, and a pair met
// again, before or after the move, is not added twice.
TEST(KeyIndexTest, EachPairKeepsItsPositionThroughGrowthAndThePassToKeys) {
  std::vector<std::pair<int, int>> pairs = {{0, 0}, {1, 0}, {0, 1}, {63, 63}, {64, 0}, {0, 64}, {5, 200}};
  for (int first = 0; first < 40; ++first)
    for (int second = 0; second < 30; ++second) pairs.push_back({(first * 37) % 700, second * 3});
  const std::vector<std::pair<int, int>> past = {
      {TPairIndex::kLargestSide, 0}, {3, TPairIndex::kLargestSide + 5}, {1 << 30, 1 << 30}, {2, 7}};
  TPairIndex index;
  std::vector<std::pair<int, int>> added;
  const auto add = [&](const std::pair<int, int>& pair) {
    const int before = index.Size();
    const int at = index.FindOrAdd(pair.first, pair.second);
    const auto known = std::find(added.begin(), added.end(), pair);
    if (known == added.end()) {
      ASSERT_EQ(at, before);
      added.push_back(pair);
    } else {
      ASSERT_EQ(at, known - added.begin());
      ASSERT_EQ(index.Size(), before);
    }
  };
  for (const auto& pair : pairs) add(pair);
  for (const auto& pair : pairs) add(pair);
  for (const auto& pair : past) add(pair);
  for (const auto& pair : pairs) add(pair);
  ASSERT_EQ(index.Size(), static_cast<int>(added.size()));
  for (std::size_t at = 0; at < added.size(); ++at) {
    EXPECT_EQ(index.First(static_cast<int>(at)), added[at].first) << at;
    EXPECT_EQ(index.Second(static_cast<int>(at)), added[at].second) << at;
  }
}

}  // namespace
}  // namespace app
