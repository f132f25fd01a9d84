#pragma once
// Excel export of a prepared report: the texts of the bands that carry data
// (title, the first column header, group headers and footers, master data,
// summary; not the page headers and footers repeated on every page) become
// cells, one sheet row per band row and one column per distinct left edge.
// Numbers go in as numbers in the layout's number format (negatives with
// "△" as printed), dates as dates in its date format, everything else as
// strings; nothing is ever written as a formula. Each column is as wide as
// its data and the sheet carries the report's name.

#include <string>

#include "platform/report/report.h"

namespace platform {

// EReportError naming the file when it cannot be written.
void ExportReportXlsx(const TPreparedReport& report, const std::string& path);

}  // namespace platform
