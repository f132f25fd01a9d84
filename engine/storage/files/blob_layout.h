#pragma once
// Byte layout of the ".BLB" file: a 512-byte header, then blocks of the
// table's block size, each an 18-byte block header and its data bytes.
// Everything stored is little-endian (engine/storage/little_endian.h).

#include <cstdint>

namespace kura::blob_layout {

// File header.
inline constexpr std::uint32_t kHeaderSize = 512;
inline constexpr std::uint32_t kUpdateCounterOffset = 0;
inline constexpr std::uint32_t kVersionOffset = 8;
inline constexpr std::uint32_t kFreeHeadOffset = 9;
inline constexpr std::uint32_t kNextBlockOffset = 13;
inline constexpr std::uint32_t kHeaderModifiedOffset = 17;
inline constexpr std::uint8_t kVersion = 5;

// Block header.
inline constexpr std::uint32_t kBlockHeaderSize = 18;
inline constexpr std::uint32_t kPreviousOffset = 0;
inline constexpr std::uint32_t kNextOffset = 4;
inline constexpr std::uint32_t kBytesUsedOffset = 8;
inline constexpr std::uint32_t kBlobIdOffset = 10;
inline constexpr std::uint32_t kTotalSizeOffset = 14;

// A block size must leave room for data after the block header.
inline constexpr std::uint32_t kMinBlockSize = kBlockHeaderSize + 1;
// Files never grow past this many bytes.
inline constexpr std::uint64_t kMaxFileSize = 4'000'000'000ULL;

// Offset of block `number` (1-based) in a file of `block_size` blocks.
constexpr std::uint64_t BlockOffset(std::uint32_t number, std::uint32_t block_size) {
  return kHeaderSize + (static_cast<std::uint64_t>(number) - 1) * block_size;
}

}  // namespace kura::blob_layout

namespace kura {

// The smallest block size a table definition may give (a verification also
// takes no smaller size found in a damaged header).
inline constexpr std::uint32_t kMinBlobBlockSize = 64;

}  // namespace kura
