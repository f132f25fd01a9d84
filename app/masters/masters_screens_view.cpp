#include "app/masters/masters_screens_view.h"

#include "app/masters/budget/budget_screens_view.h"
#include "app/masters/charts/picker_view.h"

namespace app {

void RegisterMastersScreens(platform::QtModalScreens& screens, TProgram& program) {
  RegisterPickerScreens(screens, program);
  RegisterBudgetScreens(screens, program);
}

}  // namespace app
