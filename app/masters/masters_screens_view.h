#pragma once
// Registers the screens of the master data by their type names. Runs before
// the controls register theirs, so that the real account picker takes the
// name `Tkamoku_SEL` from the controls' stand-in.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterMastersScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
