#pragma once
// Registers the screens of the start-up by their names with the program's
// modal screens: the password prompt "TPW", the first-run screen
// "TSetUphoujinmei", the data-path screen "TDataPath" and the fiscal-year
// register "TPathRec", the period dialogs, and stand-ins for the screens the
// menu opens that no part of the program has registered.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;
struct TProgramForms;

// `program` and `forms` outlive the registrations.
void RegisterShellScreens(platform::QtModalScreens& screens, TProgram& program, TProgramForms& forms);

}  // namespace app
