#pragma once
// The CRC-32 of the journal files and file stamps: the usual one (reflected
// polynomial 0xEDB88320, started and ended inverted), the same numbers as
// zlib's crc32, computed with carry-less multiplication where the processor
// has it.

#include <cstddef>
#include <cstdint>

namespace kura {

// The CRC-32 of `count` bytes, continuing `before`, the CRC-32 of the bytes
// before them (0 for none).
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t before = 0);

}  // namespace kura
