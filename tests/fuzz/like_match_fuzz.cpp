// MatchLike on any pattern and text: the first byte picks the language, the
// rest is the pattern, a NUL, then the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/foundation/like_match.h"
#include "platform/os/cp932.h"
#include "tests/fuzz/fuzz_support.h"

namespace kura::fuzz {
namespace {

struct TLanguage {
  std::uint16_t language_id;
  std::uint16_t sort_id;
};
// Plain bytes (the program's own), two locales, and an id no locale has.
constexpr TLanguage kLanguages[] = {{0, 0}, {1033, 0}, {1031, 1}, {0x7FFF, 0}};

std::vector<TBytes> MakeSeeds() {
  const struct {
    const char* pattern;
    const char* text;
  } pairs[] = {{"a%c_", "abbcd"}, {"%表_", "表示表ア"}, {"_%%_", "x"}};
  std::vector<TBytes> seeds;
  for (const auto& pair : pairs) {
    const std::string pattern = platform::Utf8ToCp932(pair.pattern);
    const std::string text = platform::Utf8ToCp932(pair.text);
    TBytes seed{0};
    seed.insert(seed.end(), pattern.begin(), pattern.end());
    seed.push_back(0);
    seed.insert(seed.end(), text.begin(), text.end());
    seeds.push_back(seed);
  }
  return seeds;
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
  const TLanguage language = kLanguages[input.U8() % std::size(kLanguages)];
  const std::string rest(reinterpret_cast<const char*>(input.Rest()), input.RestSize());
  const std::size_t split = rest.find('\0');
  const std::string pattern = rest.substr(0, split);
  const std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
  // c_str() ends each at its first NUL, as the callers' buffers do.
  Expect([&] { MatchLike(language.language_id, language.sort_id, text.c_str(), pattern.c_str()); });
  return 0;
}
