#pragma once
// The statements' and the tax's screens registered by name with the Qt
// modal screens.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterStatementsScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
