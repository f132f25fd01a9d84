#pragma once
// Reading prepared pages and output files back in tests: the texts of a
// prepared page, and the output of the poppler and unzip tools.

#include <string>
#include <vector>

#include "platform/report/report.h"

namespace platform::testing {

// The printed texts of page `index` (UTF-8), in the order they were placed.
std::vector<std::string> PreparedPageTexts(const TPreparedReport& report, int index);
// The printed texts of the objects named `name` on every page.
std::vector<std::string> PreparedTextsNamed(const TPreparedReport& report, const std::string& name);

// Runs a shell command and returns what it wrote to standard output; the
// exit status goes to `status` when given.
std::string RunReportTool(const std::string& command, int* status = nullptr);

}  // namespace platform::testing
