// SplitTextIndexWords on any text. The first byte holds the options: bit 0
// allows the wildcard, bit 1 takes the space and include sets from the next
// 64 bytes (as stored with a table) instead of the defaults, bit 2 picks a
// locale's word list instead of plain bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/language_string_list.h"
#include "engine/foundation/text_index_words.h"
#include "platform/os/cp932.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

std::vector<TBytes> MakeSeeds() {
  const std::string text = platform::Utf8ToCp932("the 会計 伝票-2024 a*b, 表示表示 ZZ_1");
  TBytes plain{0};
  plain.insert(plain.end(), text.begin(), text.end());
  TBytes wildcard{1};
  wildcard.insert(wildcard.end(), text.begin(), text.end());
  return {plain, wildcard};
}

TCharSet ReadSet(TInputReader& input) {
  TCharSet set;
  for (std::uint8_t& bits : set.Bits) bits = input.U8();
  return set;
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
  const std::uint8_t options = input.U8();
  TLanguageStringList words(options & 4 ? 1033 : 0, 0);
  words.SetSorted(true);
  TCharSet space_chars = DefaultSpaceChars();
  TCharSet include_chars = DefaultIncludeChars();
  if (options & 2) {
    space_chars = StringToCharSet(CharSetToString(ReadSet(input)));
    include_chars = ReadSet(input);
  }
  const std::string_view text(reinterpret_cast<const char*>(input.Rest()), input.RestSize());
  Expect([&] { SplitTextIndexWords(text, words, space_chars, include_chars, options & 1); });
  return 0;
}
