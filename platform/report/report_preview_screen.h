#pragma once
// The preview as a modal screen of the UI services: the program shows a
// report the way it shows every other screen, and tests answer it from a
// script instead of opening a window.

#include <memory>
#include <string_view>

#include "platform/report/report.h"
#include "platform/ui/qt_modal_screens.h"

class QDialog;
class QWidget;

namespace platform {

inline constexpr std::string_view kReportPreviewScreen = "ReportPreview";

// Registers the preview screen with the Qt modal screens.
void RegisterReportPreview(QtModalScreens& screens);

// Shows `report` in the preview screen owned by `owner` and returns the
// screen's modal result.
TModalResult ShowReportPreview(TPreparedReport report, QWidget* owner);

// The report the preview screen shows while ShowReportPreview runs; nullptr
// at any other time.
const TPreparedReport* ReportInPreview();

// The dialog the registered screen shows: a preview of ReportInPreview() at
// the program's screen size. Throws std::logic_error outside
// ShowReportPreview.
std::unique_ptr<QDialog> MakeReportPreviewDialog(QWidget* owner);

}  // namespace platform
