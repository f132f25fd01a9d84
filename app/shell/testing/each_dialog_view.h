#pragma once
// Opens a screen by name over a window and hands each dialog that comes up
// (the screen and whatever it opens on its way) to the test from inside the
// dialog's own event loop, so that a sweep over every screen of the menus
// can look at and leave each one in turn.

#include <functional>
#include <string>

class QDialog;
class QWidget;

namespace platform {
class QtModalScreens;
}

namespace app::shell_testing {

// Runs `act` on each dialog shown while `name` is open; a dialog `act`
// leaves open is closed after it (a cell editor holding a refused text is
// let go first). A window that stays in the way for 20 seconds is named as
// a failure and closed, so that the run goes on.
void OnEachDialog(platform::QtModalScreens& screens, const std::string& name, QWidget& window,
                  const std::function<void(QDialog&)>& act);

}  // namespace app::shell_testing
