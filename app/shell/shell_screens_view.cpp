/*
 * Ties screen names to factories, so that a screen can be opened by name without its caller
 * knowing the class. Each factory builds a new dialog for the given owner when it is called. The
 * lambdas hold references to the program or its forms.
 */
#include "app/shell/shell_screens_view.h"

#include <memory>

#include "app/shell/data_path_view.h"
#include "app/shell/login_view.h"
#include "app/shell/menu_stand_ins_view.h"
#include "app/shell/period_dialog_view.h"
#include "app/shell/program_forms.h"
#include "app/totals/breakdown_dialog_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterShellScreens(platform::QtModalScreens& screens, TProgram& program, TProgramForms& forms) {
  // The prompt works on the model kept in `forms`, so its state outlives one dialog; the other
  // three start from the program.
  screens.Register("TPW", [&forms](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TPW>(forms.PassChk.PW(), owner);
  });
  screens.Register("TSetUphoujinmei", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TSetUphoujinmei>(program, owner);
  });
  screens.Register("TDataPath", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TDataPath>(program, owner);
  });
  screens.Register("TPathRec", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TPathRec>(program, owner);
  });
  RegisterPeriodDialogs(screens, forms);
  RegisterBreakdownScreens(screens, forms.kikan3C);
  RegisterMenuStandIns(screens);
}

}  // namespace app
