/*
 * Gives the screen registry one factory per statement, tax, schedule, survey and slip screen. Each
 * factory builds its dialog for the owner it is handed. Screens that work together exchange data
 * through three request objects created here, one each for tax, statements and slips. The
 * factories hold those requests by shared pointer, so they outlive this function, but hold
 * `program` by reference, so it must outlive the registrations.
 */
#include "app/statements/statements_screens_view.h"

#include <memory>

#include "app/statements/schedules/basic_fund_journal_view.h"
#include "app/statements/schedules/basic_fund_schedule_view.h"
#include "app/statements/schedules/borrowing_schedule_view.h"
#include "app/statements/schedules/fixed_asset_schedule_view.h"
#include "app/statements/schedules/property_inventory2_view.h"
#include "app/statements/schedules/property_inventory_view.h"
#include "app/statements/slips/slip_print_screens_view.h"
#include "app/statements/slips/slip_settings_view.h"
#include "app/statements/survey/survey_view.h"
#include "app/statements/tax/standard_tax_view.h"
#include "app/statements/tax/tax_period_view.h"
#include "app/statements/year_end/statements_print_view.h"
#include "app/statements/year_end/statements_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterStatementsScreens(platform::QtModalScreens& screens, TProgram& program) {
  // What the tax totals screen hands to the result screen it opens.
  auto tax_request = std::make_shared<TStandardTaxRequest>();
  // Both tax factories capture the same pointer, so the two dialogs work on one request object.
  // Giving each its own would cut the result screen off from what the totals screen set.
  screens.Register(kTaxTotalsScreen, [&program, tax_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tsyohizei>(program, *tax_request, owner);
  });
  screens.Register(kStandardTaxScreen, [&program, tax_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tsyohizei_fm>(program, *tax_request, owner);
  });
  // What the statements screen hands to its print form and notes editor.
  auto statements_request = std::make_shared<TStatementsRequest>();
  // The dialog gets a bare pointer and no ownership; the copy captured by this factory is what
  // keeps the request alive while the dialog uses it.
  screens.Register(kStatementsScreen, [&program, statements_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkessansyo1>(program, statements_request.get(), owner);
  });
  // `Statement` is read when the factory runs, not at registration, so the statements screen has
  // to set it before it opens this form.
  screens.Register(kStatementsPrintScreen, [&program, statements_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TkessansyoPForm>(program, statements_request->Statement, owner);
  });
  // The notes editor gets the whole request by reference and does not need `program`, which is why
  // this capture list differs from its neighbours.
  screens.Register(kStatementNotesScreen, [statements_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tcyuki>(*statements_request, owner);
  });
  screens.Register(kSimplifiedTaxScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tsyohizei2>(program, owner);
  });
  // The schedules the year-end statements open.
  screens.Register(kPropertyInventoryScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tzaisan>(program, owner);
  });
  screens.Register(kPropertyInventory2Screen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TZaisan2>(program, owner);
  });
  screens.Register(kFixedAssetScheduleScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkoteimeisai>(program, owner);
  });
  screens.Register(kBorrowingScheduleScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkariiremeisai>(program, owner);
  });
  screens.Register(kBasicFundScheduleScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkihonkinmeisai>(program, owner);
  });
  screens.Register(kBasicFundJournalScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tkihonmeisai>(program, owner);
  });
  // The journal slip forms the slip settings screen opens by name, reading
  // what that screen put into the shared request.
  auto slip_request = std::make_shared<TSlipRequest>();
  // The same `slip_request` goes to the print forms here and to the settings screen below. It must
  // stay one object, or the forms would print from a request that nobody filled.
  RegisterSlipPrintScreens(screens, program, slip_request);
  // The survey forms the department totals open, and the slip settings the
  // voucher screen opens.
  screens.Register(kSurveyScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TCyosa>(program, owner);
  });
  // Here the shared pointer itself is passed on, unlike the tax and statements dialogs, which get
  // a reference or a bare pointer to their request.
  screens.Register(kSlipSettingsScreen, [&program, slip_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tcyosyosettei>(program, slip_request, owner);
  });
}

}  // namespace app
