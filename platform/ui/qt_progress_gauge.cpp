/*
 * Shows a caption, a bar and a cancel button while the caller works on the same thread. Start
 * resets and shows the window, SetCaption and Step update it, and Finish hides it, ready for
 * another Start. The work keeps the caller's event loop from turning, so the calls made during it
 * process events themselves. A cancel click only sets a flag: the caller has to poll Cancelled and
 * stop on its own.
 */
#include "platform/ui/qt_progress_gauge.h"

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/qt_text.h"

namespace platform {

namespace {

// The title of work started without a name.
constexpr char kUnnamedWork[] = "処理中";

}  // namespace

// Only the window is held by value; the other widgets are its children and are deleted by it.
struct QtProgressGauge::Widgets {
  QDialog window;
  QLabel* caption = nullptr;
  QProgressBar* bar = nullptr;
  QPushButton* cancel = nullptr;
  explicit Widgets(QWidget* owner) : window(owner) {}
};

QtProgressGauge::QtProgressGauge(QWidget* owner) : widgets_(std::make_unique<Widgets>(owner)) {
  QDialog& window = widgets_->window;
  window.setObjectName("GaugeView");
  window.setWindowTitle(CaptionText(kUnnamedWork));
  // CustomizeWindowHint turns off the default title bar controls, which leaves a title without a
  // close button.
  window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // Shown without blocking, yet no other window takes clicks while an
  // operation runs: each step processes events.
  window.setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(&window);
  widgets_->caption = new QLabel(&window);
  widgets_->bar = new QProgressBar(&window);
  widgets_->bar->setTextVisible(false);
  widgets_->bar->setStyleSheet("QProgressBar::chunk { background-color: lime; }");
  widgets_->bar->setMinimumWidth(360);
  widgets_->cancel = new QPushButton(CaptionText("中止"), &window);
  layout->addWidget(widgets_->caption);
  layout->addWidget(widgets_->bar);
  layout->addWidget(widgets_->cancel, 0, Qt::AlignHCenter);
  QObject::connect(widgets_->cancel, &QPushButton::clicked, [this] { cancelled_ = true; });
}

// Defaulted here because unique_ptr needs the complete Widgets type to delete it.
QtProgressGauge::~QtProgressGauge() = default;

void QtProgressGauge::Start(const Cp932String& caption, int maximum) {
  cancelled_ = false;
  // The title names the work for as long as it runs; the caption below may
  // change to its steps.
  widgets_->window.setWindowTitle(caption.empty() ? CaptionText(kUnnamedWork) : ToQString(caption));
  widgets_->caption->setText(ToQString(caption));
  // A negative maximum becomes 0, and Qt draws the range 0 to 0 as a busy indicator.
  widgets_->bar->setRange(0, std::max(maximum, 0));
  widgets_->bar->setValue(0);
  widgets_->window.show();
  QApplication::processEvents();
}

void QtProgressGauge::SetCaption(const Cp932String& caption) {
  widgets_->caption->setText(ToQString(caption));
  QApplication::processEvents();
}

void QtProgressGauge::Step(int steps) {
  QProgressBar* bar = widgets_->bar;
  // QProgressBar ignores a value outside its range, so an overshoot must be clamped to fill the
  // bar: at 95 of 100, a step of 10 gives 100 instead of staying at 95.
  bar->setValue(std::clamp(bar->value() + steps, bar->minimum(), bar->maximum()));
  QApplication::processEvents();
}

bool QtProgressGauge::Cancelled() {
  // A click still waiting in the queue is counted in this answer.
  QApplication::processEvents();
  return cancelled_;
}

void QtProgressGauge::Finish() { widgets_->window.hide(); }

QWidget* QtProgressGauge::window() const { return &widgets_->window; }

}  // namespace platform
