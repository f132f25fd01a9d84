/*
 * Registers a factory for the list dialog, so that RunConsolidation can open it by name without
 * knowing the dialog class.
 */
#include "app/totals/consolidation_screens_view.h"

#include <memory>

#include "app/totals/consolidation_list_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterConsolidationScreens(platform::QtModalScreens& screens, TProgram& program) {
  // The factory keeps a reference to the program, which must outlive it.
  screens.Register(kConsolidationListScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Theigou>(program, owner);
  });
}

}  // namespace app
