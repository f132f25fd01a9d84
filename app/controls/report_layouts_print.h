#pragma once
// Where the program finds its report layouts: the folder KURA_REPORTS_DIR
// names, else the folder "reports" beside the program, else the layouts
// installed with it ("../share/kura-accounting/reports" from its "bin"
// folder), where the build also places them beside the programs it makes.
// Never the source tree: a program built or installed elsewhere prints the
// same.

#include <string>

namespace app {

// The path of layout `relative` ("controls/index_labels_kpc_t691b_r.json");
// platform::EReportError naming it when no reports folder holds it.
std::string FindReportLayout(const std::string& relative);

// The reports folder FindReportLayout takes its layouts from (the one that
// holds `relative`); platform::EReportError when there is none.
std::string ReportLayoutsFolder(const std::string& relative = "core/print_options.json");

}  // namespace app
