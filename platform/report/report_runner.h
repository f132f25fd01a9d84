#pragma once
// The run of a report: its pages' bands over their datasets into prepared
// pages (what TReport::Prepare does).

#include "platform/report/report.h"

namespace platform {

// EReportError naming a missing dataset, field, variable, band or page.
TPreparedReport RunReport(const TReport& report);

}  // namespace platform
