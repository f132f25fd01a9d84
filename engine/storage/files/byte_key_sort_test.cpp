// Keys sorted by the bits in which they differ come out in the order a
// plain byte comparison gives them (or its reverse), each with its own
// record number, whatever bytes and bits differ; keys that differ in more
// than 64 bits are left to the caller.

#include "engine/storage/files/byte_key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "engine/foundation/little_endian.h"

namespace kura {
namespace {

// Entries of `key_size` bytes and a record number, in chunks of three
// entries, so that every walk crosses chunks.
class TChunkedKeys {
 public:
  explicit TChunkedKeys(std::uint16_t key_size) : key_size_(key_size) {}

  // Lays an entry out as the sort reads it: the key bytes, then the number directly after them.
  // `key` must hold at least `key_size_` bytes.
  void Add(const std::vector<std::uint8_t>& key, std::uint32_t number) {
    // True at counts 0, 3, 6 and so on, so the first key also gets its chunk here.
    if (count_ % kPerChunk == 0) {
      chunks_.push_back(std::make_unique<std::uint8_t[]>(kPerChunk * Stride()));
    }
    std::uint8_t* at = chunks_.back().get() + count_ % kPerChunk * Stride();
    std::memcpy(at, key.data(), key_size_);
    PutU32(at + key_size_, number);
    ++count_;
  }
  // The result points into `chunks_`, so it must not be used after a later Add or once this object
  // is gone.
  TKeyEntries Entries() const { return {chunks_.data(), kPerChunk, Stride(), count_, key_size_}; }

 private:
  static constexpr std::size_t kPerChunk = 3;
  std::size_t Stride() const { return std::size_t{key_size_} + 4; }
  std::uint16_t key_size_;
  std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
  std::size_t count_ = 0;
};

// What the callback received, one element per call in each vector, so that one index describes one
// handed key.
struct TSorted {
  std::vector<std::vector<std::uint8_t>> Keys;
  std::vector<std::uint32_t> Numbers;
  std::vector<bool> Same;
};

TEST(ByteKeySortTest, KeysComeInByteOrderWithTheirOwnNumbers) {
  struct TCase {
    const char* what;
    std::uint16_t key_size;
    // Which bits of which bytes vary (the others keep the base key's).
    std::vector<std::pair<std::size_t, std::uint8_t>> varying;
    std::size_t count;
    bool reversed;
    bool handled;
  };
  // The bit counts sit on the borders of the code: 21 bits sort in two passes, 32 are the last to
  // fit the smaller code, 33 the first to need the larger, and 64 the last accepted. Two varying
  // bits give only four distinct keys, so 50 entries must repeat some.
  const TCase cases[] = {
      {"a few bits of three bytes", 10, {{2, 0x1F}, {3, 0xFF}, {4, 0xFF}}, 5000, false, true},
      {"the same, reversed", 10, {{2, 0x1F}, {3, 0xFF}, {4, 0xFF}}, 5000, true, true},
      {"scattered single bits", 19, {{0, 0x80}, {5, 0x01}, {9, 0x24}, {18, 0x42}}, 3000, false, true},
      {"exactly 32 bits", 12, {{1, 0xFF}, {4, 0xFF}, {7, 0xFF}, {11, 0xFF}}, 4000, false, true},
      {"33 bits", 12, {{0, 0x01}, {1, 0xFF}, {4, 0xFF}, {7, 0xFF}, {11, 0xFF}}, 4000, true, true},
      {"exactly 64 bits", 9, {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {4, 0xFF}, {5, 0xFF},
                              {6, 0xFF}, {8, 0xFF}}, 4000, false, true},
      {"more than 64 bits", 9, {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {4, 0xFF}, {5, 0xFF},
                                {6, 0xFF}, {7, 0x01}, {8, 0xFF}}, 100, false, false},
      {"equal keys among others", 6, {{5, 0x03}}, 50, false, true},
      {"one key", 6, {{5, 0x03}}, 1, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixed seed gives each run the same keys.
    std::mt19937 random(7);
    std::vector<std::uint8_t> base(c.key_size);
    for (std::uint8_t& b : base) b = static_cast<std::uint8_t>(random());
    TChunkedKeys keys(c.key_size);
    std::vector<std::pair<std::vector<std::uint8_t>, std::uint32_t>> expected;
    for (std::size_t i = 0; i < c.count; ++i) {
      std::vector<std::uint8_t> key = base;
      for (const auto& [at, mask] : c.varying) {
        // Bits outside the mask stay as in the base key. With mask 0x24 only bits 2 and 5 are
        // drawn anew.
        key[at] = static_cast<std::uint8_t>((key[at] & ~mask) | (random() & mask));
      }
      // Numbers are unique within a case, which the checks at the end rely on.
      const std::uint32_t number = static_cast<std::uint32_t>(i + 1);
      keys.Add(key, number);
      expected.emplace_back(key, number);
    }
    // With zero entries announced, the buffer takes its size from what the sort asks for.
    TKeySortBuffer buffer(0);
    TSorted sorted;
    const bool handled = SortKeysByDifferingBits(
        keys.Entries(), c.reversed, buffer,
        [&](const std::uint8_t* key, std::uint32_t number, bool same) {
          // The bytes are copied because the sort may reuse the memory behind `key` for the next
          // call.
          sorted.Keys.emplace_back(key, key + c.key_size);
          sorted.Numbers.push_back(number);
          sorted.Same.push_back(same);
        });
    ASSERT_EQ(handled, c.handled);
    if (!handled) {
      // A refusal must come before the first callback, so that the caller can start afresh with
      // another sort.
      EXPECT_TRUE(sorted.Keys.empty());
      continue;
    }
    // Equal keys may come in either order of their numbers.
    std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
      return c.reversed ? a.first > b.first : a.first < b.first;
    });
    const std::set<std::pair<std::vector<std::uint8_t>, std::uint32_t>> pairs(expected.begin(),
                                                                              expected.end());
    // A fatal check, since the loop below indexes both lists by the same `i`.
    ASSERT_EQ(sorted.Keys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(sorted.Keys[i], expected[i].first) << i;
      EXPECT_EQ(sorted.Same[i], i > 0 && expected[i - 1].first == expected[i].first) << i;
      // Looks for the pair anywhere, since among equal keys the number at position `i` may differ
      // from the expected one.
      EXPECT_TRUE(pairs.contains({sorted.Keys[i], sorted.Numbers[i]})) << i;
    }
    // Pairs alone would let one entry of a group of equal keys come twice and another not at all;
    // as many distinct numbers as entries rules that out.
    EXPECT_EQ(std::set<std::uint32_t>(sorted.Numbers.begin(), sorted.Numbers.end()).size(),
              expected.size());
  }
}

// Covers the path that hands entries on without sorting, in both directions.
TEST(ByteKeySortTest, KeysAlreadyInOrderComeAsTheyAre) {
  for (const bool reversed : {false, true}) {
    TChunkedKeys keys(5);
    for (std::uint32_t i = 0; i < 1000; ++i) {
      // Runs from 0 up to 2997, or from 5000 down to 2003, so it never wraps below zero.
      const std::uint32_t value = reversed ? 5000 - i * 3 : i * 3;
      // The highest byte goes first, so that byte order is the order of the numbers.
      keys.Add({0, static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)},
               i + 100);
    }
    TKeySortBuffer buffer(0);
    std::vector<std::uint32_t> numbers;
    ASSERT_TRUE(SortKeysByDifferingBits(keys.Entries(), reversed, buffer,
                                        [&](const std::uint8_t*, std::uint32_t number, bool same) {
                                          // Values are 3 apart, so no two neighbours are equal.
                                          EXPECT_FALSE(same);
                                          numbers.push_back(number);
                                        }));
    ASSERT_EQ(numbers.size(), 1000u);
    // In both directions the numbers must come in the order the keys were added.
    for (std::uint32_t i = 0; i < 1000; ++i) EXPECT_EQ(numbers[i], i + 100);
  }
}

}  // namespace
}  // namespace kura
