/*
 * Ties screen names to factories, so that code which knows only a name can have its dialog built.
 * The factories that need the program hold it by reference, so it has to outlive the
 * registrations.
 */
#include "app/controls/controls_screens_view.h"

#include <memory>

#include "app/controls/account_list_view.h"
#include "app/controls/department_choice_view.h"
#include "app/controls/index_labels_view.h"
#include "app/controls/report_grid_print.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterControlsScreens(platform::QtModalScreens& screens, TProgram& program) {
  RegisterReportGridObjects();
  screens.Register(kDebitListScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TWKTBL>(program, TAccountListSide::Debit, owner);
  });
  screens.Register(kCreditListScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TWKTBL>(program, TAccountListSide::Credit, owner);
  });
  // The chart screens own the picker; until they come, this one shows the
  // accounts to choose from.
  if (!screens.Has(kAccountPickerScreen)) {
    // A picker screen registered earlier stays in place, which makes the order of registration
    // matter. This factory takes no program, since the dialog finds its table through
    // AccountPickerInUse().
    screens.Register(kAccountPickerScreen, [](QWidget* owner) -> std::unique_ptr<QDialog> {
      return std::make_unique<Tkamoku_SEL>(owner);
    });
  }
  screens.Register(kIndexScreen, [](QWidget* owner) -> std::unique_ptr<QDialog> {
    // IndexChartRequested() is called when the dialog is built, not at registration, so it gives
    // the chart wanted at that moment.
    return std::make_unique<TIndex>(IndexChartRequested(), owner);
  });
  screens.Register(kDepartmentChoiceScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Theigou4>(program, owner);
  });
}

}  // namespace app
