/*
 * Shows a report one page at a time as a rendered image, taken from a prepared report in memory or
 * from a spool. A set spool_ wins over report_ wherever pages are counted, drawn or printed.
 * Navigation ends in ShowPage, which limits the index and calls Redraw; Redraw renders the page
 * and then has UpdateControls derive the counter and buttons from page_index_, PageCount() and
 * filling_. A fill function, when given, runs from a timer and calls back into SpoolGrew, which
 * handles waiting events so that the window stays alive meanwhile.
 */
#include "platform/report/report_preview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoreApplication>

#include <algorithm>

#include "platform/report/report_output.h"
#include "platform/report/report_spool.h"
#include "platform/os/silent_abort.h"
#include "platform/ui/message_box.h"

namespace platform {

namespace {

QToolButton* MakePreviewButton(QWidget* parent, const QString& text, QLayout* layout) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  layout->addWidget(button);
  return button;
}

constexpr double kPreviewZooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};

}  // namespace

TReportPreview::TReportPreview(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  layout->addLayout(bar);
  first_ = MakePreviewButton(this, QStringLiteral("|◀"), bar);
  prior_ = MakePreviewButton(this, QStringLiteral("◀"), bar);
  page_label_ = new QLabel(this);
  bar->addWidget(page_label_);
  next_ = MakePreviewButton(this, QStringLiteral("▶"), bar);
  last_ = MakePreviewButton(this, QStringLiteral("▶|"), bar);
  zoom_box_ = new QComboBox(this);
  for (double zoom : kPreviewZooms) zoom_box_->addItem(QString::number(zoom * 100) + "%", zoom);
  // Index 2 is the 1.0 entry, matching zoom_'s first value. It is chosen before the signal is
  // connected, so SetZoom is not called here.
  zoom_box_->setCurrentIndex(2);
  bar->addWidget(zoom_box_);
  print_ = MakePreviewButton(this, QStringLiteral("印刷"), bar);
  bar->addStretch(1);
  scroll_ = new QScrollArea(this);
  scroll_->setAlignment(Qt::AlignHCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  page_view_ = new QLabel();
  scroll_->setWidget(page_view_);
  layout->addWidget(scroll_, 1);

  QObject::connect(first_, &QToolButton::clicked, this, [this] { FirstPage(); });
  QObject::connect(prior_, &QToolButton::clicked, this, [this] { PriorPage(); });
  QObject::connect(next_, &QToolButton::clicked, this, [this] { NextPage(); });
  QObject::connect(last_, &QToolButton::clicked, this, [this] { LastPage(); });
  QObject::connect(print_, &QToolButton::clicked, this, [this] { Print(); });
  QObject::connect(zoom_box_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) SetZoom(zoom_box_->itemData(index).toDouble());
  });
  setFocusPolicy(Qt::StrongFocus);
  UpdateControls();
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::SetReport(TPreparedReport report) {
  report_ = std::move(report);
  spool_.reset();
  page_index_ = 0;
  Redraw();
}

void TReportPreview::SetSpool(std::shared_ptr<const TReportSpool> spool) {
  report_ = TPreparedReport();
  spool_ = std::move(spool);
  page_index_ = 0;
  Redraw();
}

void TReportPreview::SetSpool(std::shared_ptr<const TReportSpool> spool, std::function<void(TReportPreview&)> fill) {
  SetSpool(std::move(spool));
  filling_ = true;
  UpdateControls();
  // The pages are made from the event loop the preview runs in, so that it
  // is on screen (and can be closed) while they are made.
  QTimer::singleShot(0, this, [this, fill = std::move(fill)] {
    try {
      fill(*this);
    } catch (const EAbort&) {
      // Closed before the last page: nothing more to show.
    } catch (const std::exception&) {
      filling_ = false;
      MessageDlg(Cp932String::FromUtf8("印刷の準備中にエラーが発生しました。"), TMsgDlgType::mtError, mbOK);
      if (QWidget* window = this->window(); window != this) window->close();
      return;
    }
    filling_ = false;
    UpdateControls();
  });
}

bool TReportPreview::SpoolGrew() {
  // The first page shows at once; after it the counter and the events
  // follow a few times a second, not at every page: redrawn for each of a
  // year's thousands of pages, they cost a tenth of the making.
  if (image_.isNull() && PageCount() > 0) {
    Redraw();
  } else if (since_shown_.isValid() && since_shown_.elapsed() < kShownEveryMs) {
    // Too soon after the last refresh: at 10 ms a page, the calls at 10, 20 and 30 ms return here
    // and the one at 40 ms refreshes.
    return isVisible();
  } else {
    UpdateControls();
  }
  // fill holds the event loop, so painting, clicks and a close are handled here. isVisible() is
  // read afterwards, so a close takes effect in this same call and fill can stop.
  QCoreApplication::processEvents();
  since_shown_.start();
  return isVisible();
}

int TReportPreview::PageCount() const { return spool_ ? spool_->PageCount() : report_.PageCount(); }

void TReportPreview::ShowPage(int index) {
  // With no pages the upper bound would be -1, below the lower one, which std::clamp does not
  // allow; max keeps it at 0.
  int clamped = std::clamp(index, 0, std::max(0, PageCount() - 1));
  // A null image means nothing is drawn yet, so even the current index must go on to Redraw.
  if (clamped == page_index_ && !image_.isNull()) return;
  page_index_ = clamped;
  Redraw();
}

void TReportPreview::SetZoom(double zoom) {
  zoom = std::clamp(zoom, 0.25, 4.0);
  if (zoom == zoom_) return;
  zoom_ = zoom;
  Redraw();
}

bool TReportPreview::Print() {
  if (PageCount() == 0 || filling_) return false;
  if (spool_) return PrintSpoolWithDialog(*spool_, this, SpoolPrint);
  if (PrintHandler) return PrintHandler(report_);
  return PrintReportWithDialog(report_, this);
}

QString TReportPreview::PageLabelText() const {
  const QString counter = QStringLiteral("%1 / %2").arg(PageCount() == 0 ? 0 : page_index_ + 1).arg(PageCount());
  return filling_ ? counter + QStringLiteral(" 作成中") : counter;
}

void TReportPreview::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown: NextPage(); break;
    case Qt::Key_PageUp: PriorPage(); break;
    case Qt::Key_Home: FirstPage(); break;
    case Qt::Key_End: LastPage(); break;
    // QWidget leaves the key unaccepted, so it can go on to the parent, as Escape does to close a
    // dialog; hence the return before accept().
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

void TReportPreview::Redraw() {
  if (PageCount() == 0) {
    image_ = QImage();
    page_view_->clear();
  } else {
    double ratio = devicePixelRatioF();
    // At zoom 1.5 on a screen of ratio 2 this is 288 dpi; the pixmap's ratio of 2 set below brings
    // it back to 1.5 times the paper size, with the finer pixels kept.
    image_ = spool_ ? RenderSpoolPage(*spool_, page_index_, 96.0 * zoom_ * ratio)
                    : RenderReportPage(report_, page_index_, 96.0 * zoom_ * ratio);
    QPixmap pixmap = QPixmap::fromImage(image_);
    pixmap.setDevicePixelRatio(ratio);
    page_view_->setPixmap(pixmap);
    // The scroll area does not resize its widget by default, so the label must take the page's
    // size itself for the scroll bars to fit.
    page_view_->resize(pixmap.deviceIndependentSize().toSize());
  }
  UpdateControls();
}

void TReportPreview::UpdateControls() {
  page_label_->setText(PageLabelText());
  bool has_pages = PageCount() > 0;
  first_->setEnabled(has_pages && page_index_ > 0);
  prior_->setEnabled(has_pages && page_index_ > 0);
  next_->setEnabled(has_pages && page_index_ + 1 < PageCount());
  last_->setEnabled(has_pages && page_index_ + 1 < PageCount());
  // The print waits for the last page.
  print_->setEnabled(has_pages && !filling_);
  for (int i = 0; i < zoom_box_->count(); ++i) {
    if (zoom_box_->itemData(i).toDouble() == zoom_) {
      // Keeps the change of index from calling SetZoom again.
      QSignalBlocker block(zoom_box_);
      zoom_box_->setCurrentIndex(i);
    }
  }
}

}  // namespace platform
