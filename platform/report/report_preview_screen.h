#pragma once
// The preview as a modal screen of the UI services: the program shows a
// report the way it shows every other screen, and tests answer it from a
// script instead of opening a window.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/report/report.h"
#include "platform/ui/qt_modal_screens.h"

class QDialog;
class QWidget;

namespace platform {

class TReportPreview;
class TReportSpool;

inline constexpr std::string_view kReportPreviewScreen = "ReportPreview";

// Registers the preview screen with the Qt modal screens.
void RegisterReportPreview(QtModalScreens& screens);

// Shows `report` in the preview screen owned by `owner` and returns the
// screen's modal result.
TModalResult ShowReportPreview(TPreparedReport report, QWidget* owner);

// The same for a report spooled page by page to disk (a long print). With
// `fill`, the spool is filled while the preview is on screen (see
// TReportPreview::SetSpool): its first page shows before the last is made.
TModalResult ShowReportPreview(std::shared_ptr<const TReportSpool> spool, QWidget* owner,
                               std::function<void(TReportPreview&)> fill = {});

// The report the preview screen shows while ShowReportPreview runs; nullptr
// at any other time (and for a spooled report).
const TPreparedReport* ReportInPreview();
// The spooled report the preview screen shows; nullptr at any other time.
const TReportSpool* SpoolInPreview();

// The dialog the registered screen shows: a preview of ReportInPreview() or
// SpoolInPreview() at the program's screen size. Throws std::logic_error
// outside ShowReportPreview.
std::unique_ptr<QDialog> MakeReportPreviewDialog(QWidget* owner);

}  // namespace platform
