#pragma once
// Excel export of a prepared report: the texts of the bands that carry data
// (title, the first column header, group headers and footers, master data,
// summary; not the page headers and footers repeated on every page) become
// cells, one sheet row per band row and one column per distinct left edge.
// Numbers go in as numbers and everything else as strings; nothing is ever
// written as a formula.

#include <string>

#include "platform/report/report.h"

namespace platform {

// EReportError naming the file when it cannot be written.
void ExportReportXlsx(const TPreparedReport& report, const std::string& path);

}  // namespace platform
