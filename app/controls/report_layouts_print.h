#pragma once
// Where the program finds its report layouts: the folder KURA_REPORTS_DIR
// names, else the first folder "reports" beside the program or above it (the
// source tree's, for a program run from its build folder).

#include <string>

namespace app {

// The path of layout `relative` ("controls/index_labels_kpc_t691b_r.json");
// platform::EReportError naming it when no reports folder holds it.
std::string FindReportLayout(const std::string& relative);

}  // namespace app
