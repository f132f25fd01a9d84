#pragma once
// Buffer compression with zlib: one complete zlib stream per buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kura {

// The buffer compressed at level 9; 15001 KURA_COMPRESS when zlib fails.
std::vector<std::uint8_t> CompressData(const void* input, std::size_t input_size);

// Inflates one complete zlib stream that the caller expects to hold at most
// `max_output_size` bytes. A damaged or truncated stream, bytes after its
// end, or more output than allowed raise 15002 KURA_UNCOMPRESS; memory is
// never taken beyond what the output needs.
std::vector<std::uint8_t> DecompressData(const void* input, std::size_t input_size,
                                         std::size_t max_output_size);

}  // namespace kura
