/*
 * Parses whole decimal numbers with strtol; the raising forms share that parser and differ only in
 * how they obtain the UTF-8 text for the error.
 */
#include "app/core/option_numbers.h"

#include <cstdlib>
#include <stdexcept>

namespace app {

std::optional<int> OptionWhole(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // "12x" stops at "x" and is refused, as is "12 ", while " 12" passes because strtol skips
  // leading blanks.
  if (*end != '\0' || value < -1000000 || value > 1000000) return std::nullopt;
  return static_cast<int>(value);
}

namespace {

[[noreturn]] void RaiseNotWhole(const std::string& utf8) {
  throw std::runtime_error("'" + utf8 + "' is not a valid integer value");
}

}  // namespace

int OptionWholeOrRaise(const std::string& utf8) {
  const std::optional<int> value = OptionWhole(utf8);
  if (!value) RaiseNotWhole(utf8);
  return *value;
}

int OptionWholeOrRaise(const platform::Cp932String& text) {
  const std::optional<int> value = OptionWhole(text.bytes());
  if (!value) RaiseNotWhole(text.ToUtf8());
  return *value;
}

}  // namespace app
