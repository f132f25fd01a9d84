/*
 * Groups and ungroups digits purely as text, without parsing a number. Regroup strips the
 * separators, inserts them afresh and carries the selection over by its distance from the end.
 */
#include "app/controls/thousands.h"

#include <algorithm>
#include <string>

namespace app {

Cp932String InsertThousands(const Cp932String& text) {
  std::string out = text.bytes();
  const std::size_t first = !out.empty() && out[0] == '-' ? 1 : 0;
  // Works from the right, so earlier insertions never shift later ones: "1234567" gets a comma at
  // 4, then at 1.
  for (std::size_t digits = out.size() - first; digits > 3;) {
    digits -= 3;
    out.insert(first + digits, ",");
  }
  return Cp932String(std::move(out));
}

Cp932String RemoveThousands(const Cp932String& text) {
  std::string out = text.bytes();
  out.erase(std::remove(out.begin(), out.end(), ','), out.end());
  return Cp932String(std::move(out));
}

TextSelection Regroup(const TextSelection& shown) {
  const int length = static_cast<int>(shown.Text.size());
  const int from_end_start = length - std::clamp(shown.SelStart, 0, length);
  const int from_end_end = length - std::clamp(shown.SelEnd, 0, length);
  TextSelection regrouped;
  regrouped.Text = InsertThousands(RemoveThousands(shown.Text));
  const int new_length = static_cast<int>(regrouped.Text.size());
  // The new text can be shorter than the distance: ",123" with the caret at 0 gives 3 - 4, held at
  // 0.
  regrouped.SelStart = std::max(0, new_length - from_end_start);
  regrouped.SelEnd = std::max(0, new_length - from_end_end);
  return regrouped;
}

}  // namespace app
