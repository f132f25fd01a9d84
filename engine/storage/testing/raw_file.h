#pragma once
// Reads and patches the bytes of a closed file, for tests that inspect a
// stored layout or damage it.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kura::testing {

inline std::vector<std::uint8_t> ReadRawFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void PatchRawFile(const std::string& path, std::size_t offset,
                         const std::vector<std::uint8_t>& bytes) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> U32Bytes(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace kura::testing
