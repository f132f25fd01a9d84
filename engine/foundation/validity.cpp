#include "engine/foundation/validity.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace kura {
namespace {

bool ReadsAsIntegerIn(std::string_view text, std::int64_t low, std::int64_t high) {
  // from_chars takes a minus sign but no plus sign.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return false;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size() &&
         value >= low && value <= high;
}

}  // namespace

bool IsValidWordText(std::string_view text) { return ReadsAsIntegerIn(text, 0, 65535); }

bool IsValidSmallIntText(std::string_view text) { return ReadsAsIntegerIn(text, -32768, 32767); }

bool IsValidIntegerText(std::string_view text) {
  return ReadsAsIntegerIn(text, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
}

bool IsValidLargeIntText(std::string_view text) {
  return ReadsAsIntegerIn(text, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
}

}  // namespace kura
