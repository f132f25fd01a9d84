#pragma once
// The serial-form check both expression fuzz targets make.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/foundation/exp_token.h"
#include "engine/foundation/exp_token_serial.h"

namespace kura::fuzz {

// Writes the tree's full serial form, reads it back and writes that again:
// the two streams must be the same bytes (the form leaves out correlation
// names, so the bytes, not the trees, are compared), else the fuzzer stops.
inline void CheckSerialRoundTrip(TExpToken* root) {
  std::vector<std::uint8_t> buffer;
  const std::uint32_t written = WriteExpressionTree(root, buffer);
  TExpToken* read = nullptr;
  if (ReadExpressionTree(buffer.data(), buffer.size(), read) != written) std::abort();
  std::vector<std::uint8_t> again;
  WriteExpressionTree(read, again);
  if (again != buffer) std::abort();
  FreeExpressionTree(read);
}

}  // namespace kura::fuzz
