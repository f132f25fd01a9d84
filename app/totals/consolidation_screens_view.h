#pragma once
// The consolidation's screens registered by name with the Qt modal screens.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterConsolidationScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
