/*
 * Fills one registry with the program's screens by passing it to the register function of each
 * area in turn. The report preview takes the registry alone, while the shell takes the long-lived
 * forms as well as the program.
 */
#include "app/shell/program_screens_view.h"

#include "app/controls/controls_screens_view.h"
#include "app/program/help_view.h"
#include "app/journal/journal_screens_view.h"
#include "app/ledgers/ledgers_screens_view.h"
#include "app/masters/masters_screens_view.h"
#include "app/shell/program_forms.h"
#include "app/shell/shell_screens_view.h"
#include "app/statements/statements_screens_view.h"
#include "app/totals/consolidation_screens_view.h"
#include "app/upkeep/conv_older_view.h"
#include "platform/report/report_preview_screen.h"
#include "platform/ui/qt_modal_screens.h"

namespace app {

// An area's screens can be opened by name only after its function has run, so a new area needs its
// call here.
void RegisterProgramScreens(platform::QtModalScreens& screens, TProgram& program, TProgramForms& forms) {
  RegisterHelpScreen(screens, program);
  RegisterMastersScreens(screens, program);
  RegisterJournalScreens(screens, program);
  RegisterControlsScreens(screens, program);
  RegisterConsolidationScreens(screens, program);
  RegisterLedgersScreens(screens, program);
  RegisterStatementsScreens(screens, program);
  platform::RegisterReportPreview(screens);
  RegisterShellScreens(screens, program, forms);
  RegisterUpkeepScreens(screens, program);
}

}  // namespace app
