#pragma once
// The stand-in screens of the main menu (menu_stand_ins.h) as Qt dialogs.

namespace platform {
class QtModalScreens;
}

namespace app {

// Registers a stand-in for each name of kMenuStandInNames that no screen
// has yet. A stand-in closes with OK (as a dialog that completed) or with
// Close.
void RegisterMenuStandIns(platform::QtModalScreens& screens);

}  // namespace app
