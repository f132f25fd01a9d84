#pragma once
// Registers the screens of the journal entry by their type names, with the
// voucher screen's lasting state made once for the whole run.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterJournalScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
