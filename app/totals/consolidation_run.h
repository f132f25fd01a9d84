#pragma once
// The consolidation run of the main window's 合計処理: the consolidation
// list, then the charts and the journal of department 0 consolidated in
// the work folder.

#include <optional>

#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

// Consolidates the charts and then the journal with the columns as they
// stand, under the busy cursor. The department breakdown runs this before
// each breakdown.
void MergeDepartments(TProgram& program);

// The whole run. With no department selected it says so and returns
// nullopt; otherwise it shows the consolidation list (owned by `owner`),
// merges the departments and returns the consolidation name, which the
// main window shows as department 0's.
std::optional<platform::Cp932String> RunConsolidation(TProgram& program, QWidget* owner);

}  // namespace app
