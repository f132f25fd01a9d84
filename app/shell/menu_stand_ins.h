#pragma once
// The screens the main menu and its screens open that other parts of the program build:
// until a screen registers under its name, a stand-in under that name says
// so, so that every button's path can be followed to its end. A screen
// registered under the name, before or after the stand-in, takes its place.

#include <vector>

namespace app {

class TProgram;

// The names the stand-ins cover.
extern const std::vector<const char*> kMenuStandInNames;

// What the monthly totals' Calc does until its screen lands: department
// `DeptIdText`'s work charts and journal reloaded (not for department 0,
// whose work tables the consolidation left) and the monthly work tables
// rebuilt empty. `argument` is the menu's 0.
void StandInMonthlyCalc(TProgram& program, int argument);

}  // namespace app
