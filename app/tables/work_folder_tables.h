#pragma once
// The tables of the work folder (database "WWW"): the selected department's
// view of the books with total columns, the screens' scratch tables, and
// the lasting user data shared by all fiscal years (the description learning
// box, voucher templates, frequent-account lists). Several share their names
// with data-folder tables but not their layouts; every report reads these.

#include <vector>

#include "app/tables/table_layout.h"
#include "platform/os/cp932.h"

namespace app {

// Every table of the work folder in script order.
const std::vector<TTableLayout>& WorkFolderLayouts();
// The survey-form tables `CBumonbetu` and `CBumonbetu2`.
const std::vector<TTableLayout>& SurveyFormLayouts();

// The work-folder script, run at every initialisation. CP932.
const platform::Cp932String& MakeTableWScript();

// The survey-form tables `CBumonbetu` and `CBumonbetu2`, made only under this
// product's code, before the work-folder script. CP932.
const platform::Cp932String& CBumonbetuTBQryWScript();

}  // namespace app
