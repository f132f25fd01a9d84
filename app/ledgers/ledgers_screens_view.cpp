/*
 * Registers one factory per ledger screen under its name, so that a screen is built only when its
 * factory runs. Screens that work together exchange data through request objects created here: the
 * opening screen receives a pointer to the request, and the screen it opens is built from the same
 * object. The factories capture these requests as shared pointers, which keeps them alive as long
 * as the factories themselves. The program is captured by reference and must outlive the
 * registrations.
 */
#include "app/ledgers/ledgers_screens_view.h"

#include <memory>

#include "app/ledgers/departments/breakdown_print_view.h"
#include "app/ledgers/departments/dept_totals_view.h"
#include "app/ledgers/fund_check/fund_check_view.h"
#include "app/ledgers/fund_ledger/fund_ledger_print_view.h"
#include "app/ledgers/fund_ledger/fund_ledger_view.h"
#include "app/ledgers/general_ledger/general_ledger_print_view.h"
#include "app/ledgers/general_ledger/general_ledger_view.h"
#include "app/ledgers/monthly/monthly_print_view.h"
#include "app/ledgers/monthly/monthly_totals_view.h"
#include "app/ledgers/trial_balance/side_totals_view.h"
#include "app/ledgers/trial_balance/trial_balance_print_view.h"
#include "app/ledgers/trial_balance/trial_balance_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterLedgersScreens(platform::QtModalScreens& screens, TProgram& program) {
  // What the trial balance hands to the side screens it opens by name.
  auto request = std::make_shared<TTrialBalanceRequest>();
  // The trial balance gets the address of the shared request, not a copy, so what it writes there
  // is what the next three factories read.
  screens.Register(kTrialBalanceScreen, [&program, request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tshisanhyou1>(program, request.get(), owner);
  });
  // The request's fields are read when the factory runs, not at registration, so the trial balance
  // has to set Statement before it opens this screen by name.
  screens.Register(kTrialBalancePrintScreen, [&program, request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tshisanhyou1PForm>(program, request->Statement, owner);
  });
  // The same order holds here and for the description totals: Code, and there Name as well, must
  // be filled in before the screen is opened.
  screens.Register(kSubAccountTotalsScreen, [&program, request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tshisanhyou2>(program, request->Code, owner);
  });
  screens.Register(kDescriptionTotalsScreen, [&program, request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tshisanhyou3>(program, request->Code, request->Name, owner);
  });
  // The general ledger and its CSV file-name dialog share the file name.
  auto csv_request = std::make_shared<TCsvFileRequest>();
  // The ledger screen and its print options share the print's request.
  auto print_request = std::make_shared<TLedgerPrintRequest>();
  screens.Register(kGeneralLedgerScreen,
                   [&program, csv_request, print_request](QWidget* owner) -> std::unique_ptr<QDialog> {
                     // The raw pointers given to the ledger stay valid because this factory holds
                     // both shared requests; the screen itself does not own them.
                     auto screen = std::make_unique<Tmotocyou>(program, csv_request.get(), owner);
                     // The print request goes in through the model before the screen is handed
                     // out, so the ledger has it by the time it can be shown.
                     screen->Model().SetPrintRequest(print_request.get());
                     return screen;
                   });
  screens.Register(kGeneralLedgerPrintScreen, [&program, print_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tmotocyou_P>(program, *print_request, owner);
  });
  // This dialog works on its request alone and needs no program.
  screens.Register(kCsvFileScreen, [csv_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TCsv>(*csv_request, owner);
  });
  // The fund ledger and its print options share the print's request.
  auto fund_print_request = std::make_shared<TFundLedgerPrintRequest>();
  // Same pattern as the general ledger, but with a request of its own, so the print choices of the
  // two ledgers do not mix.
  screens.Register(kFundLedgerScreen, [&program, fund_print_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    auto screen = std::make_unique<Tmotocyou2>(program, owner);
    screen->Model().SetPrintRequest(fund_print_request.get());
    return screen;
  });
  screens.Register(kFundLedgerPrintScreen, [&program, fund_print_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tmotocyou2_P>(program, *fund_print_request, owner);
  });
  // The one screen here that shares no request; it is built from the program alone.
  screens.Register(kCheckListScreen, [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tshisanhyou_CHK>(program, owner);
  });
  // The department totals and their print options share the print's request.
  auto breakdown_request = std::make_shared<TBreakdownPrintRequest>();
  // The totals screen takes the request's address and the print form a reference to the same
  // object, so both see one set of values across openings.
  screens.Register(kDeptTotalsScreen, [&program, breakdown_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tbumonbetu>(program, breakdown_request.get(), owner);
  });
  screens.Register(kBreakdownPrintScreen, [&program, breakdown_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TBumonPForm>(program, *breakdown_request, owner);
  });
  // The monthly totals and their print window share the print's request.
  auto monthly_request = std::make_shared<TMonthlyPrintRequest>();
  screens.Register(kMonthlyTotalsScreen, [&program, monthly_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Ttukibetu>(program, monthly_request.get(), owner);
  });
  screens.Register(kMonthlyPrintScreen, [&program, monthly_request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TtukibetuPForm>(program, *monthly_request, owner);
  });
}

}  // namespace app
