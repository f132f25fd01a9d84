#pragma once
// The run of a report: its pages' bands over their datasets into prepared
// pages (what TReport::Prepare does).

#include "platform/report/report.h"

namespace platform {

// EReportError naming a missing dataset, field, variable, band or page.
TPreparedReport RunReport(const TReport& report);
// The same, handing each page to `sink` as it is finished and keeping none;
// returns the number of pages.
int RunReport(const TReport& report, const TReportPageSink& sink);

}  // namespace platform
