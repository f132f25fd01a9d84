#pragma once
// After an Excel export: the user is told which file was written, and the
// desktop opens it with whatever program it has for sheets. A desktop
// without one leaves the file to be opened by hand, which is no failure of
// the export.

#include <string>

namespace app {

// `path` is the written .xlsx file (an operating-system path).
void ShowWrittenSheet(const std::string& path);

}  // namespace app
