/*
 * Checks that scrambling and unscrambling with the same seeds cancel out, that the key moves on
 * with each byte, and that a count of 0 leaves the buffer alone.
 */
#include "engine/foundation/scrambler.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace kura {
namespace {

TEST(Scrambler, ScramblingTwiceRestoresTheBuffer) {
  std::vector<std::uint8_t> original(1000);
  // The values wrap after 255; 1,000 bytes are enough for both key halves to wrap as well.
  std::iota(original.begin(), original.end(), 0);
  const std::uint8_t seeds[][2] = {{0, 0}, {0x5A, 0xC3}, {0xFF, 0x01}};
  for (const auto& seed : seeds) {
    std::vector<std::uint8_t> buffer = original;
    ScrambleBuffer(buffer.data(), buffer.size(), seed[0], seed[1]);
    // Unequal seeds give the first byte a nonzero key, so that byte must differ.
    if (seed[0] != seed[1]) {
      EXPECT_NE(buffer, original);
    }
    UnscrambleBuffer(buffer.data(), buffer.size(), seed[0], seed[1]);
    EXPECT_EQ(buffer, original);
  }
}

TEST(Scrambler, RollsTheKeyPerByte) {
  // Low byte 0x10, 0x11, 0x12; high byte 0x01, 0x00, 0xFF (wrapping).
  std::uint8_t buffer[3] = {0, 0, 0};
  ScrambleBuffer(buffer, 3, 0x10, 0x01);
  EXPECT_EQ(buffer[0], 0x11);
  EXPECT_EQ(buffer[1], 0x11);
  // 0x12 ^ 0xFF = 0xED.
  EXPECT_EQ(buffer[2], 0xED);
}

TEST(Scrambler, ZeroBytesChangeNothing) {
  std::uint8_t buffer[2] = {7, 8};
  ScrambleBuffer(buffer, 0, 0x12, 0x34);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(buffer[1], 8);
}

}  // namespace
}  // namespace kura
