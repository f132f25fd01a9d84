#pragma once
// The standard beep that refused or corrected input sounds. It goes through
// one replaceable sound, so that the form layer can play it and tests can
// count it.

#include <functional>

namespace platform {

// Sounds the standard beep.
void MessageBeep();

// Installs `sound` as the beep (an empty function restores the default, the
// terminal bell on a standard error that is a terminal); returns the previous
// one, empty when it was the default.
std::function<void()> SetBeepSound(std::function<void()> sound);

}  // namespace platform
