#pragma once
// The consolidation run of the main window's 合計処理: the consolidation
// list, then the charts and the journal of department 0 consolidated in
// the work folder.

#include <optional>

#include "app/core/progress_steps.h"
#include "platform/os/cp932.h"

class QWidget;

namespace app {

class TProgram;

// Consolidates the charts and then the journal with the columns as they
// stand, under the busy cursor. The department breakdown runs this before
// each breakdown. `step` hears of each journal line; when it stops the
// work, the consolidated journal is left empty and false is returned.
bool MergeDepartments(TProgram& program, const TProgressStep& step = {});

// The whole run. With no department selected it says so and returns
// nullopt; otherwise it shows the consolidation list (owned by `owner`),
// merges the departments under the progress gauge and returns the
// consolidation name, which the main window shows as department 0's. When
// the gauge's cancel button stops the merge it returns nullopt.
std::optional<platform::Cp932String> RunConsolidation(TProgram& program, QWidget* owner);

}  // namespace app
