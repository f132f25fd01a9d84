#pragma once
// The screens the main menu and its screens open that other parts of the program build:
// until a screen registers under its name, a stand-in under that name says
// so, so that every button's path can be followed to its end. A screen
// registered under the name, before or after the stand-in, takes its place.

#include <vector>

namespace app {

// The names the stand-ins cover.
extern const std::vector<const char*> kMenuStandInNames;

}  // namespace app
