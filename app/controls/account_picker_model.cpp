/*
 * Stands on the chart row nearest a code, shows the picker screen by name and reads the choice
 * from the row its table is left on. The screen gets no argument for the picker, so picker_in_use
 * carries it across for the length of Show().
 */
#include "app/controls/account_picker_model.h"

#include "app/tables/table_access.h"
#include "platform/data/field.h"
#include "platform/ui/modal_screens.h"

namespace app {

namespace {

TAccountPicker* picker_in_use = nullptr;

}  // namespace

TAccountPicker* AccountPickerInUse() { return picker_in_use; }

TAccountPicker::TAccountPicker() {
  PointTable(table1_, "WWW", "kamoku");
  table1_.SetIndexFieldNames("code");
}

TAccountPicker::~TAccountPicker() = default;

void TAccountPicker::Position(const Cp932String& code) {
  if (!table1_.Active()) table1_.Open();
  table1_.FindNearest({platform::TVariant(code)});
}

TPickedAccount TAccountPicker::Show(QWidget* owner) {
  if (!table1_.Active()) table1_.Open();
  // The earlier value is kept so that a Show() inside another one gives the outer picker back, on
  // the normal way out and on a throw.
  TAccountPicker* outer = picker_in_use;
  picker_in_use = this;
  try {
    platform::ShowModalScreen(kAccountPickerScreen, owner);
  } catch (...) {
    picker_in_use = outer;
    throw;
  }
  picker_in_use = outer;
  // The modal result is not asked for: however the screen closes, the current row counts as
  // chosen.
  if (table1_.IsEmpty()) return {};
  return {table1_.FieldByName("code")->AsString(),
          table1_.FieldByName(Cp932String::FromUtf8("科目名").bytes())->AsString()};
}

}  // namespace app
