#pragma once
// The five journal slip forms by name ("TCyosyoRep", "TCyosyoRep2",
// "TCyosyoRep3", "TCyosyoRep5", "TCyosyoRep1"): the slip settings screen
// fills the shared request and opens the form of its format by name; the
// form shows its pages in the report preview and closes with it.

#include <memory>

#include "app/statements/slips/slip_form_request.h"

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

void RegisterSlipPrintScreens(platform::QtModalScreens& screens, TProgram& program,
                              std::shared_ptr<const TSlipRequest> request);

}  // namespace app
