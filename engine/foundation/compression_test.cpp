/*
 * Checks that compressed buffers come back unchanged and that damaged, cut, extended or oversized
 * streams raise KURA_UNCOMPRESS. Text supplies repeatable input that packs well, and the refusal
 * cases are made by altering one good stream.
 */
#include "engine/foundation/compression.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/engine_error.h"
#include "engine/foundation/testing/raised_code.h"

namespace kura {
namespace {

// The 26 letters and spaces repeat, shifted by 0, 1 or 2 every 1000 bytes: byte 1000 is words[12],
// an r, stored as s.
std::vector<std::uint8_t> Text(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  const std::string words = "school corporation ledger ";
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(words[i % words.size()] + (i / 1000) % 3);
  }
  return bytes;
}

TEST(CompressionTest, RoundTripsAtLevelNine) {
  for (std::size_t size : {0u, 1u, 1000u, 65536u, 200000u}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> data = Text(size);
    const std::vector<std::uint8_t> packed = CompressData(data.data(), data.size());
    ASSERT_GE(packed.size(), 2u);
    // The zlib header of the best compression.
    EXPECT_EQ(packed[0], 0x78);
    EXPECT_EQ(packed[1], 0xDA);
    // The smallest sizes are left out, since the stream's own header and checksum outweigh their
    // data.
    if (size >= 1000) {
      EXPECT_LT(packed.size(), size / 4);
    }
    // With the bound equal to the size, the output may be full before the stream's end has been
    // seen; for size 0 it is full from the start.
    EXPECT_EQ(DecompressData(packed.data(), packed.size(), size), data);
    EXPECT_EQ(DecompressData(packed.data(), packed.size(), size + 100000), data);
  }
}

TEST(CompressionTest, RefusesDamagedAndOversizedStreams) {
  const std::vector<std::uint8_t> data = Text(100000);
  const std::vector<std::uint8_t> packed = CompressData(data.data(), data.size());
  std::vector<std::uint8_t> flipped = packed;
  flipped[flipped.size() / 2] ^= 0x55;
  std::vector<std::uint8_t> bad_checksum = packed;
  bad_checksum.back() ^= 1;
  std::vector<std::uint8_t> trailing = packed;
  trailing.push_back(0);
  // The last 4 bytes of a zlib stream are its checksum, so dropping 10 also cuts into the
  // compressed data.
  const std::vector<std::uint8_t> truncated(packed.begin(), packed.end() - 10);
  const std::vector<std::uint8_t> header_only(packed.begin(), packed.begin() + 2);
  const std::vector<std::uint8_t> not_zlib = {'P', 'K', 3, 4, 0, 0};
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::size_t max;
  } cases[] = {
      {"a flipped byte", flipped, 100000},
      {"a wrong checksum", bad_checksum, 100000},
      {"bytes after the stream", trailing, 100000},
      {"a cut stream", truncated, 100000},
      {"a bare header", header_only, 100000},
      {"no zlib at all", not_zlib, 100000},
      {"nothing", {}, 100000},
      {"one byte more than allowed", packed, 99999},
      {"no room at all", packed, 0},
  };
  // The case with 99999 fills its output and is refused when one more byte arrives; a bound of 0
  // meets that check at once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RaisedCode([&] { DecompressData(c.bytes.data(), c.bytes.size(), c.max); }),
              KURA_UNCOMPRESS);
  }
}

TEST(CompressionTest, AStreamThatInflatesFarBeyondItsBoundIsRefused) {
  // 64 MiB of zeros pack into some 64 KiB; only the allowed bytes are taken.
  const std::vector<std::uint8_t> zeros(64u << 20, 0);
  const std::vector<std::uint8_t> packed = CompressData(zeros.data(), zeros.size());
  EXPECT_LT(packed.size(), 100000u);
  // The bound is 1 MiB, so inflating stops after 16 chunks of 65536 bytes and one further byte.
  EXPECT_EQ(RaisedCode([&] { DecompressData(packed.data(), packed.size(), 1 << 20); }),
            KURA_UNCOMPRESS);
}

}  // namespace
}  // namespace kura
