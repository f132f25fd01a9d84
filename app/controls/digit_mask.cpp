#include "app/controls/digit_mask.h"

#include <string>
#include <string_view>

#include "platform/data/number_format.h"

namespace app {
namespace {

bool DigitMaskPlaceholder(char c) { return c == '#' || (c >= '0' && c <= '9'); }
bool DigitMaskTextDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Cp932String ApplyDigitMask(const Cp932String& text, const Cp932String& mask) {
  const std::string& in = text.bytes();
  const std::string& m = mask.bytes();
  std::string out;
  std::size_t from = 0;  // next byte of the text to read digits from
  std::size_t i = 0;
  while (i < m.size()) {
    if (!DigitMaskPlaceholder(m[i])) {
      // A literal, a double-byte one copied whole.
      const std::size_t length = platform::IsCp932DoubleByteAt(m, i) ? 2 : 1;
      out.append(m, i, length);
      i += length;
      continue;
    }
    std::size_t end = i;
    while (end < m.size() && DigitMaskPlaceholder(m[end])) ++end;
    const std::string_view group(m.data() + i, end - i);
    // The next digits of the text, skipping what is not a digit; a run
    // longer than the group continues into the next group.
    while (from < in.size() && !DigitMaskTextDigit(in[from])) {
      from += platform::IsCp932DoubleByteAt(in, from) ? 2 : 1;
    }
    std::size_t taken = 0;
    double value = 0;
    while (from < in.size() && DigitMaskTextDigit(in[from]) && taken < group.size()) {
      value = value * 10 + (in[from] - '0');
      ++from;
      ++taken;
    }
    out += platform::FormatFloat(group, value);
    i = end;
  }
  return Cp932String(std::move(out));
}

}  // namespace app
