#include "platform/report/report_preview_screen.h"

#include <QDialog>
#include <QVBoxLayout>

#include <stdexcept>
#include <utility>

#include "platform/report/report_preview.h"
#include "platform/report/report_spool.h"

namespace platform {
namespace {

// The screen is created by name, so the report reaches its factory through
// this slot for the length of one showing.
const TPreparedReport* report_in_preview = nullptr;
std::shared_ptr<const TReportSpool> spool_in_preview;
std::function<void(TReportPreview&)> fill_in_preview;

// What the screen shows for the length of one showing; a preview opened
// from inside another shows its own report.
struct PreviewSlots {
  const TPreparedReport* report;
  std::shared_ptr<const TReportSpool> spool;
  std::function<void(TReportPreview&)> fill;
  PreviewSlots(const TPreparedReport* shown_report, std::shared_ptr<const TReportSpool> shown_spool,
               std::function<void(TReportPreview&)> shown_fill)
      : report(std::exchange(report_in_preview, shown_report)),
        spool(std::exchange(spool_in_preview, std::move(shown_spool))),
        fill(std::exchange(fill_in_preview, std::move(shown_fill))) {}
  ~PreviewSlots() {
    report_in_preview = report;
    spool_in_preview = std::move(spool);
    fill_in_preview = std::move(fill);
  }
};

}  // namespace

const TPreparedReport* ReportInPreview() { return report_in_preview; }
const TReportSpool* SpoolInPreview() { return spool_in_preview.get(); }

TModalResult ShowReportPreview(std::shared_ptr<const TReportSpool> spool, QWidget* owner,
                               std::function<void(TReportPreview&)> fill) {
  PreviewSlots shown(nullptr, std::move(spool), std::move(fill));
  return ShowModalScreen(kReportPreviewScreen, owner);
}

TModalResult ShowReportPreview(TPreparedReport report, QWidget* owner) {
  PreviewSlots shown(&report, nullptr, {});
  return ShowModalScreen(kReportPreviewScreen, owner);
}

std::unique_ptr<QDialog> MakeReportPreviewDialog(QWidget* owner) {
  if (report_in_preview == nullptr && spool_in_preview == nullptr) {
    throw std::logic_error("the report preview is shown only through ShowReportPreview");
  }
  auto dialog = std::make_unique<QDialog>(owner);
  dialog->setWindowTitle(QString::fromUtf8("印刷プレビュー"));
  dialog->resize(1024, 768);
  auto* layout = new QVBoxLayout(dialog.get());
  layout->setContentsMargins(0, 0, 0, 0);
  auto* preview = new TReportPreview(dialog.get());
  preview->setObjectName("ReportPreview");
  // The pages are made once, by the first dialog made for this showing.
  if (spool_in_preview && fill_in_preview) preview->SetSpool(spool_in_preview, std::exchange(fill_in_preview, {}));
  else if (spool_in_preview) preview->SetSpool(spool_in_preview);
  else preview->SetReport(*report_in_preview);
  layout->addWidget(preview);
  return dialog;
}

void RegisterReportPreview(QtModalScreens& screens) {
  screens.Register(std::string(kReportPreviewScreen), MakeReportPreviewDialog);
}

}  // namespace platform
