#pragma once
// The preview of a prepared report: one page at a time with page navigation
// (buttons and PageUp/PageDown/Home/End), zoom and a print button. A plain
// widget, so that the program can show it inside its own modal screen.

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/report/report.h"
#include "platform/report/report_spool.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;

namespace platform {

class TReportPreview : public QWidget {
 public:
  explicit TReportPreview(QWidget* parent = nullptr);
  ~TReportPreview() override;

  // Shows the report's first page.
  void SetReport(TPreparedReport report);
  const TPreparedReport& Report() const { return report_; }
  // Shows the first page of a report spooled to disk: each page shown is
  // read from the spool, and the print button prints from it.
  void SetSpool(std::shared_ptr<const TReportSpool> spool);
  // The same for a spool that `fill` fills once the preview is on screen:
  // the first page shows as soon as it is made, the others can be looked at
  // while the rest are made, and closing the preview stops the print. `fill`
  // calls SpoolGrew() after each page it adds.
  void SetSpool(std::shared_ptr<const TReportSpool> spool, std::function<void(TReportPreview&)> fill);
  // Shows the first page once there is one and counts the pages made so far
  // (a few times a second); false once the preview was closed (the print
  // stops).
  bool SpoolGrew();
  // True while the pages are still being made.
  bool Filling() const { return filling_; }

  int PageIndex() const { return page_index_; }  // from 0
  int PageCount() const;
  // Shows a page; an index outside the report goes to the nearest page.
  void ShowPage(int index);
  void FirstPage() { ShowPage(0); }
  void PriorPage() { ShowPage(page_index_ - 1); }
  void NextPage() { ShowPage(page_index_ + 1); }
  void LastPage() { ShowPage(PageCount() - 1); }

  // 1.0 shows the paper at its size on a 96-dpi screen; 0.25 to 4.
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);

  // Runs the print action: the print dialog unless PrintHandler is set.
  // True when something was printed.
  bool Print();
  std::function<bool(const TPreparedReport&)> PrintHandler;
  // How a spooled report prints the pages chosen in the print dialog: from
  // the spool unless set. A report that can make its pages again sets it to
  // draw them afresh on the printer, which is faster than playing the spool
  // back and keeps what the spool loses (bold text).
  TSpoolPrint SpoolPrint;

  // The page as shown.
  const QImage& PageImage() const { return image_; }
  // The text of the page counter ("2 / 3").
  QString PageLabelText() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Redraw();
  void UpdateControls();

  TPreparedReport report_;
  std::shared_ptr<const TReportSpool> spool_;
  bool filling_ = false;
  // Since the page counter was last shown while the pages are made.
  static constexpr int kShownEveryMs = 40;
  QElapsedTimer since_shown_;
  int page_index_ = 0;
  double zoom_ = 1.0;
  QImage image_;
  QToolButton *first_ = nullptr, *prior_ = nullptr, *next_ = nullptr, *last_ = nullptr;
  QToolButton* print_ = nullptr;
  QLabel* page_label_ = nullptr;
  QComboBox* zoom_box_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QLabel* page_view_ = nullptr;
};

}  // namespace platform
