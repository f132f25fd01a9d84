#include "engine/foundation/checksum.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace kura {
namespace {

// The journal's CRC is stored in files: it must give zlib's numbers for
// every length (the table below and above the folded size, the tail past
// a multiple of 16), every alignment, and when continued piece by piece.
std::uint32_t ZlibCrc(const std::uint8_t* bytes, std::size_t count, std::uint32_t before = 0) {
  return static_cast<std::uint32_t>(crc32(before, bytes, static_cast<uInt>(count)));
}

std::vector<std::uint8_t> Noise(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 2463534242u;
  for (std::uint8_t& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<std::uint8_t>(state);
  }
  return bytes;
}

TEST(Crc32Test, GivesZlibsNumbersForEveryLengthAndAlignment) {
  const std::vector<std::uint8_t> noise = Noise(70000);
  const std::vector<std::uint8_t> zeros(5000, 0);
  const std::vector<std::uint8_t> ones(5000, 0xFF);
  for (const std::vector<std::uint8_t>* bytes : {&noise, &zeros, &ones}) {
    for (std::size_t offset = 0; offset < 17; ++offset) {
      for (std::size_t count = 0; count <= 600; ++count) {
        ASSERT_EQ(Crc32(bytes->data() + offset, count), ZlibCrc(bytes->data() + offset, count))
            << "offset " << offset << ", " << count << " bytes";
      }
    }
  }
  for (const std::size_t count : {4096u, 4100u, 65536u, 69983u}) {
    EXPECT_EQ(Crc32(noise.data() + 3, count), ZlibCrc(noise.data() + 3, count)) << count;
  }
  // The usual check value.
  const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(digits, sizeof digits), 0xCBF43926u);
}

TEST(Crc32Test, ContinuesTheCrcOfTheBytesBefore) {
  const std::vector<std::uint8_t> noise = Noise(9000);
  const std::uint32_t whole = ZlibCrc(noise.data(), noise.size());
  for (const std::size_t split : {0u, 1u, 9u, 63u, 64u, 65u, 512u, 4095u, 8999u, 9000u}) {
    const std::uint32_t first = Crc32(noise.data(), split);
    EXPECT_EQ(Crc32(noise.data() + split, noise.size() - split, first), whole) << split;
  }
  EXPECT_EQ(Crc32(noise.data(), 0, 0x12345678u), 0x12345678u);
  EXPECT_EQ(Crc32(noise.data(), 100, 0x12345678u), ZlibCrc(noise.data(), 100, 0x12345678u));
}

}  // namespace
}  // namespace kura
