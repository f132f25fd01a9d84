/*
 * Makes the master data dialogs available to the program under fixed screen names. Four helpers
 * register their own groups, and the remaining dialogs get a factory each, which builds a fresh
 * dialog per request and hands ownership to the caller. A name has to match the string used to
 * open the screen, as with "TBumonM3" in the settings dialog.
 */
#include "app/masters/masters_screens_view.h"

#include <memory>

#include "app/masters/budget/budget_screens_view.h"
#include "app/masters/carry_forward/carry_forward_view.h"
#include "app/masters/charts/chart_screen_view.h"
#include "app/masters/charts/picker_view.h"
#include "app/masters/head/initial_settings_view.h"
#include "app/masters/register/account_columns_view.h"
#include "app/masters/register/department_register_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterMastersScreens(platform::QtModalScreens& screens, TProgram& program) {
  RegisterPickerScreens(screens, program);
  RegisterBudgetScreens(screens, program);
  RegisterCarryForwardScreens(screens, program);
  RegisterAccountColumnsScreens(screens, program);
  // The factories keep a reference to program, so it has to outlive the registered screens.
  screens.Register("Tkamoku", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkamoku>(program, owner);
  });
  screens.Register("TBumonM", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TBumonM>(program, owner);
  });
  screens.Register("Thead", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Thead>(program, owner);
  });
  screens.Register("TBumonM3", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TBumonM3>(program, owner);
  });
}

}  // namespace app
