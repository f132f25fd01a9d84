#pragma once
// Digit masks of the typed edits: "000-000-000" for codes, "00:00:00" for
// times, "00000000" for padded numbers.

#include "platform/os/cp932.h"

namespace app {

using platform::Cp932String;

// Fills the digit groups of `mask` (maximal runs of "#" and "0"-"9") with
// the digit runs of `text` in order, each group taking at most its length of
// digits (a longer run continues into the next group) and formatted with the
// group as a number format; a group without digits left gets 0. Every other
// character of the mask is copied. "12-345" under "000-000-000" gives
// "012-345-000".
Cp932String ApplyDigitMask(const Cp932String& text, const Cp932String& mask);

}  // namespace app
