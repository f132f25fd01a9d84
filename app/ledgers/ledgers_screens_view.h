#pragma once
// The ledgers' screens registered by name with the Qt modal screens.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterLedgersScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
