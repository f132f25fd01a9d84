#include "platform/report/report_preview_screen.h"

#include <QDialog>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "platform/report/report_preview.h"

namespace platform {
namespace {

// The screen is created by name, so the report reaches its factory through
// this slot for the length of one showing.
const TPreparedReport* report_in_preview = nullptr;

}  // namespace

const TPreparedReport* ReportInPreview() { return report_in_preview; }

TModalResult ShowReportPreview(TPreparedReport report, QWidget* owner) {
  const TPreparedReport* previous = std::exchange(report_in_preview, &report);
  struct Restore {
    const TPreparedReport* previous;
    ~Restore() { report_in_preview = previous; }
  } restore{previous};
  return ShowModalScreen(kReportPreviewScreen, owner);
}

std::unique_ptr<QDialog> MakeReportPreviewDialog(QWidget* owner) {
  if (report_in_preview == nullptr) {
    throw std::logic_error("the report preview is shown only through ShowReportPreview");
  }
  auto dialog = std::make_unique<QDialog>(owner);
  dialog->setWindowTitle(QString::fromUtf8("印刷プレビュー"));
  dialog->resize(1024, 768);
  auto* layout = new QVBoxLayout(dialog.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* preview = new TReportPreview(dialog.get());
  preview->setObjectName("ReportPreview");
  preview->SetReport(*report_in_preview);
  layout->addWidget(preview);
  return dialog;
}

void RegisterReportPreview(QtModalScreens& screens) {
  screens.Register(std::string(kReportPreviewScreen), MakeReportPreviewDialog);
}

}  // namespace platform
