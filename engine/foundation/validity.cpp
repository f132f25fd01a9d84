/*
 * Decides whether a text is an integer of a given width by converting it once to 64 bits and
 * comparing the value with inclusive bounds.
 */
#include "engine/foundation/validity.h"

#include <cstdint>
#include <limits>

#include "engine/foundation/literal_texts.h"

namespace kura {
namespace {

bool ReadsAsIntegerIn(std::string_view text, std::int64_t low, std::int64_t high) {
  std::int64_t value = 0;
  // The value is compared only after a successful conversion.
  return TryTextToInteger(text, value) && value >= low && value <= high;
}

}  // namespace

bool IsValidWordText(std::string_view text) { return ReadsAsIntegerIn(text, 0, 65535); }

bool IsValidSmallIntText(std::string_view text) { return ReadsAsIntegerIn(text, -32768, 32767); }

bool IsValidIntegerText(std::string_view text) {
  return ReadsAsIntegerIn(text, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max());
}

// These bounds exclude no 64-bit value, so the answer rests on the conversion alone.
bool IsValidLargeIntText(std::string_view text) {
  return ReadsAsIntegerIn(text, std::numeric_limits<std::int64_t>::min(),
                          std::numeric_limits<std::int64_t>::max());
}

}  // namespace kura
