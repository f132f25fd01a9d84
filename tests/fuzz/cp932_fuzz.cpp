// CP932 text helpers on any bytes: both conversions, the lead-byte walk and
// the boundary cut, whose results must stay inside the text and the limit.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/cp932.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

std::vector<TBytes> MakeSeeds() {
  const std::string text = platform::Utf8ToCp932("表示①ｱ\\abc");
  TBytes seed{5};
  seed.insert(seed.end(), text.begin(), text.end());
  return {seed};
}

void Convert(std::string_view text) {
  try {
    const std::string utf8 = platform::Cp932ToUtf8(text);
    platform::Utf8ToCp932(utf8);
  } catch (const platform::ECp932ConversionError&) {
  }
  try {
    const std::string cp932 = platform::Utf8ToCp932(text);
    platform::Cp932ToUtf8(cp932);
  } catch (const platform::ECp932ConversionError&) {
  }
}

}  // namespace
}  // namespace kura::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kura::fuzz::WriteSeedsIfAsked(kura::fuzz::MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kura::fuzz;
  TInputReader input(data, size);
  const std::size_t max_bytes = input.U8();
  const std::string_view text(reinterpret_cast<const char*>(input.Rest()), input.RestSize());
  Convert(text);

  const std::size_t length = platform::Cp932BoundaryLength(text, max_bytes);
  if (length > text.size()) std::abort();
  if (length < text.size()) {
    // A cut lands on a character boundary within the limit.
    if (length > max_bytes || !platform::IsCp932CharBoundary(text, length)) std::abort();
  }
  if (platform::Cp932Cut(text, max_bytes) != text.substr(0, length)) std::abort();
  for (std::size_t pos = 0; pos <= text.size() + 1 && pos < 64; ++pos) {
    platform::IsCp932CharBoundary(text, pos);
  }
  return 0;
}
