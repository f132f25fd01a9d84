/*
 * Hands the help text over through the program state: ShowHelp stores it before opening the
 * screen, which reads it back through THelpModel.
 */
#include "app/program/help_model.h"

#include "app/program/program.h"
#include "platform/ui/modal_screens.h"

namespace app {

const Cp932String& THelpModel::Text() const { return program_.HelpText(); }

platform::TModalResult ShowHelp(TProgram& program, const Cp932String& text, QWidget* owner) {
  program.SetHelpText(text);
  return platform::ShowModalScreen("THelp", owner);
}

}  // namespace app
