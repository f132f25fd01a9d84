#pragma once
// Registers the budget's screens by name: the budget screen "Tyosan", the
// budget statements "TyosanPForm" and the revised-budget statements
// "TyosanPForm2", which share what the budget screen hands them.

namespace platform {
class QtModalScreens;
}

namespace app {

class TProgram;

// `program` outlives the registrations.
void RegisterBudgetScreens(platform::QtModalScreens& screens, TProgram& program);

}  // namespace app
