#include "app/shell/smoke_run_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace app {

namespace {

// Pressed from the event loop, not from here: the screen's handler may open
// a question whose own loop this driver's timer has to reach.
void Press(QAbstractButton* button) {
  if (button != nullptr) QTimer::singleShot(0, button, &QAbstractButton::click);
}

void Click(QWidget* dialog, const char* button_name) { Press(dialog->findChild<QPushButton*>(button_name)); }

}  // namespace

SmokeRunDriver::SmokeRunDriver(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
  connect(timer_, &QTimer::timeout, this, [this] { AnswerActiveScreen(); });
  timer_->start(50);
}

void SmokeRunDriver::AnswerActiveScreen() {
  QWidget* screen = QApplication::activeModalWidget();
  if (screen == nullptr || !screen->isVisible()) return;
  ++answered_;
  if (auto* box = qobject_cast<QMessageBox*>(screen)) {
    QAbstractButton* answer = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      const QMessageBox::ButtonRole role = box->buttonRole(button);
      if (role == QMessageBox::YesRole) answer = button;
      if (role == QMessageBox::AcceptRole && answer == nullptr) answer = button;
    }
    if (answer != nullptr) Press(answer);
    else QTimer::singleShot(0, box, &QWidget::close);
    return;
  }
  const QString name = screen->objectName();
  if (name == "SetUphoujinmei") {
    if (auto* edit = screen->findChild<QLineEdit*>("DBEdit1")) edit->setText(QString::fromUtf8(kSmokeCorporationName));
  }
  // The password prompt, the first-run screen and the data-path screen all
  // go on with their OK button.
  Click(screen, "BitBtn1");
}

}  // namespace app
