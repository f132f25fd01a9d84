#pragma once
// Registers the screens of this folder by their type names: the lists
// TWKTBL0 and TWKTBL1, the account picker Tkamoku_SEL (a stand-in until the
// chart screens bring their own), TIndex and Theigou4; and lets report
// layouts place the ruled grid components.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterControlsScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
