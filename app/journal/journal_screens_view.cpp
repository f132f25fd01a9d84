#include "app/journal/journal_screens_view.h"

#include <memory>

#include "app/journal/entry/entry_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterJournalScreens(platform::QtModalScreens& screens, TProgram& program) {
  // The date and department last used and the line buffer outlive each
  // showing of the voucher screen.
  auto state = std::make_shared<TEntryScreenState>();
  screens.Register(kEntryScreen, [&program, state](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TInput3>(program, *state, owner);
  });
}

}  // namespace app
