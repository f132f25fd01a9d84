#pragma once
// The texts of the consumption-tax prints: numbers as the computation sheet
// writes them (thousands separators, a width to pad to) and the period
// memos from the work folder's `head`.

#include <string>

#include "platform/os/cp932.h"

namespace app {

class TProgram;

// `value` with `decimals` decimals and thousands separators, padded on the
// left to `width` characters.
std::string TaxNumberText(double value, int width, int decimals);
// `text` padded with blanks on the right to `width` bytes.
platform::Cp932String TaxPadRight(const platform::Cp932String& text, std::size_t width);
// `自期日` (kind 1) or `至期日` (kind 2) of the work folder's `head` as the
// period memos print it.
platform::Cp932String TaxPeriodText(TProgram& program, int kind);

}  // namespace app
