/*
 * Registers a factory for each of two dialogs under its name. A factory builds a new dialog per
 * call and hands ownership to the caller, while the program object is captured by reference and
 * must outlive the registry.
 */
#include "app/journal/link/link_screens_view.h"

#include <memory>

#include "app/journal/link/link_d_view.h"
#include "app/journal/link/link_view.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

void RegisterLinkScreens(platform::QtModalScreens& screens, TProgram& program) {
  screens.Register("TLink", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    auto screen = std::make_unique<TLink>(program, owner);
    screen->setWindowState(Qt::WindowMaximized);
    return screen;
  });
  screens.Register("TLinkD", [&program](QWidget* owner) -> std::unique_ptr<QDialog> {
    auto screen = std::make_unique<TLinkD>(program, owner);
    screen->setWindowState(Qt::WindowMaximized);
    return screen;
  });
}

}  // namespace app
