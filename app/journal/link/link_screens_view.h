#pragma once
// The link imports' screens registered by name for the main menu: "TLink"
// and "TLinkD", each opened maximized.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterLinkScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
