#include "app/journal/journal_screens_view.h"

#include <memory>

#include "app/journal/cash_book/cash_book_view.h"
#include "app/journal/department_exchange/department_exchange_view.h"
#include "app/journal/entry/budget_popup_view.h"
#include "app/journal/entry/entry_view.h"
#include "app/journal/learning/learning_box_view.h"
#include "app/journal/learning/template_view.h"
#include "app/journal/link/link_screens_view.h"
#include "app/journal/print/voucher_print_view.h"
#include "app/journal/tools/voucher_tools_view.h"
#include "app/journal/transfer/transfer_screens_view.h"
#include "app/program/program.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterJournalScreens(platform::QtModalScreens& screens, TProgram& program) {
  // The date and department last used and the line buffer outlive each
  // showing of the voucher screen.
  auto state = std::make_shared<TEntryScreenState>();
  screens.Register(kEntryScreen, [&program, state](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TInput3>(program, *state, owner);
  });
  screens.Register(kLearningBoxName, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Ttekiyou>(program, owner);
  });
  // The popup shows the account the voucher screen's state names.
  screens.Register(kBudgetPopupName, [&program, state](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TInput_Work3>(program, state->BudgetPopup, owner);
  });
  screens.Register(kCashBookScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    auto screen = std::make_unique<Tinput4>(program, owner);
    screen->setWindowState(Qt::WindowMaximized);
    return screen;
  });
  // The template dialog keeps its choices for the whole run and reads and
  // writes the voucher screen's lines.
  auto templates = std::make_shared<TemplateModel>(program, *state);
  screens.Register(kTemplateScreen, [&program, templates](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TShiwakeMem3>(*templates, program.VoucherModes().EntryMode == 1, owner);
  });
  // 単票印刷 hands its voucher over in the voucher screen's state.
  screens.Register(kVoucherPrintScreen, [&program, state](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TInput3PForm>(program, state->SingleVoucherMode, state->SingleVoucherNo, owner);
  });
  RegisterTransferScreens(screens, program);
  RegisterLinkScreens(screens, program);
  RegisterDepartmentExchangeScreens(screens, program);
  screens.Register(kJournalBookScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tinput3PForm2>(program, owner);
  });
  screens.Register(kToolsWindowScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TInput_Work2>(program, owner);
  });
}

}  // namespace app
