/*
 * Keeps screen factories by name and builds a fresh dialog for each showing. ShowModal goes
 * through Make, so both resolve the owner and report errors alike; it then runs the dialog and
 * destroys it on return.
 */
#include "platform/ui/qt_modal_screens.h"

#include <stdexcept>

#include <QDialog>

#include "platform/ui/qt_owner_window.h"
#include "platform/ui/qt_window_fit.h"

namespace platform {

void QtModalScreens::Register(std::string name, ScreenFactory factory) {
  factories_[std::move(name)] = std::move(factory);
}

bool QtModalScreens::Has(std::string_view name) const {
  // The map's std::less<> lets find compare a string_view directly, without building a
  // std::string.
  return factories_.find(name) != factories_.end();
}

std::unique_ptr<QDialog> QtModalScreens::Make(std::string_view name, QWidget* owner) const {
  const auto found = factories_.find(name);
  if (found == factories_.end()) {
    throw std::logic_error("no screen is registered as " + std::string(name));
  }
  std::unique_ptr<QDialog> screen = found->second(OwnerWindow(owner));
  if (!screen) {
    throw std::logic_error("the factory of " + std::string(name) + " made no screen");
  }
  return screen;
}

TModalResult QtModalScreens::ShowModal(std::string_view name, QWidget* owner) {
  std::unique_ptr<QDialog> screen = Make(name, owner);
  screen->setWindowModality(Qt::ApplicationModal);
  // Must come before exec, which returns only after the screen has closed.
  FitOnScreen(*screen);
  const int result = screen->exec();
  // QDialog::reject() and the window's close box both end with 0.
  return result == QDialog::Rejected ? mrCancel : result;
}

}  // namespace platform
