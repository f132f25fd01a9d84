#pragma once
// Reads and patches the bytes of a closed file, for tests that inspect a
// stored layout or damage it.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kura::testing {

// Read in one piece: the tests are built without optimisation, where a byte
// by byte read of each file made the fault loops spend most of their time here.
inline std::vector<std::uint8_t> ReadRawFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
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
