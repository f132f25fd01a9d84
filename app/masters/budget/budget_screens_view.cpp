/*
 * Registers a dialog factory for each of three budget screens. The factories share one print
 * request, which is how a choice made on the budget screen reaches the two print forms without
 * passing through the program object.
 */
#include "app/masters/budget/budget_screens_view.h"

#include <memory>

#include "app/masters/budget/budget_statement_view.h"
#include "app/masters/budget/budget_view.h"
#include "app/masters/budget/revised_budget_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterBudgetScreens(platform::QtModalScreens& screens, TProgram& program) {
  // The budget screen writes it before it opens a print; the prints read it.
  auto request = std::make_shared<TBudgetPrintRequest>();
  // Each factory holds its own copy of the pointer, so the request stays alive after this function
  // returns.
  screens.Register(kBudgetScreen, [&program, request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<Tyosan>(program, *request, owner);
  });
  screens.Register(kBudgetStatementScreen, [&program, request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TyosanPForm>(program, *request, owner);
  });
  screens.Register(kRevisedBudgetScreen, [&program, request](QWidget* owner) -> std::unique_ptr<QDialog> {
    return std::make_unique<TyosanPForm2>(program, *request, owner);
  });
}

}  // namespace app
