#pragma once
// The whole numbers the print forms' option boxes hold (row spacing, font
// size, margins, start page): read as the conversion the forms were built
// around reads them, within a million either way.

#include <optional>
#include <string>

#include "platform/os/cp932.h"

namespace app {

// The number `text` holds; nullopt when it is not a whole number.
std::optional<int> OptionWhole(const std::string& text);
// The same, raising the conversion's error ("'…' is not a valid integer
// value", the text in UTF-8) when it is not one.
int OptionWholeOrRaise(const std::string& utf8);
int OptionWholeOrRaise(const platform::Cp932String& text);

}  // namespace app
