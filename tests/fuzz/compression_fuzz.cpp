// DecompressData on any bytes, with output limits around the ones callers
// use; and CompressData, whose output must inflate back to its input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/foundation/compression.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

constexpr std::size_t kLimits[] = {0, 1, 100, 65535, 65536, 65537, 1 << 20};

std::vector<TBytes> MakeSeeds() {
  const TBytes text(300, 'a');
  TBytes seed{3};
  const TBytes packed = CompressData(text.data(), text.size());
  seed.insert(seed.end(), packed.begin(), packed.end());
  return {seed};
}

}  // namespace
}  // namespace kura::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kura::fuzz::WriteSeedsIfAsked(kura::fuzz::MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kura;
  using namespace kura::fuzz;
  TInputReader input(data, size);
  const std::size_t limit = kLimits[input.U8() % std::size(kLimits)];
  Expect([&] { DecompressData(input.Rest(), input.RestSize(), limit); });

  const TBytes packed = CompressData(input.Rest(), input.RestSize());
  const TBytes unpacked = DecompressData(packed.data(), packed.size(), input.RestSize());
  if (unpacked != TBytes(input.Rest(), input.Rest() + input.RestSize())) std::abort();
  return 0;
}
