#include "app/ledgers/ledgers_screens_view.h"

#include <memory>

#include "app/ledgers/trial_balance/trial_balance_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterLedgersScreens(platform::QtModalScreens& screens, TProgram& program) {
  screens.Register(kTrialBalanceScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tshisanhyou1>(program, owner);
  });
}

}  // namespace app
