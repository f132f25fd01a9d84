#pragma once
// Every screen of the program registered by name with the program's modal
// screens, as the running program has them: the start-up, the masters, the
// journal, the ledgers, the statements, the upkeep, help and the report
// preview. main() and the tests that walk through the whole program share it.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;
struct TProgramForms;

// `program` and `forms` outlive the registrations.
void RegisterProgramScreens(platform::QtModalScreens& screens, TProgram& program, TProgramForms& forms);

}  // namespace app
