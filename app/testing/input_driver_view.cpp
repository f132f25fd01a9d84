/*
 * Sends key and mouse events to a window the way a person's input would arrive, and settles the
 * event queue after them so that a test can check the result at once. A modal box blocks the call
 * that opens it, so its answer has to be arranged before that call: a timer then ticks inside the
 * box's own event loop and answers it there. Two free functions read a grid's state for the tests,
 * its open editor and its titles that look like field names.
 */
#include "app/testing/input_driver_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMessageBox>
#include <memory>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/ui/testing/qt_test_application.h"

namespace app::testing {

namespace {

// How long the driver waits for a modal widget to come up: 500 looks 20 ms
// apart.
constexpr int kModalLooks = 500;
// 500 looks × 20 ms give a box 10 seconds to come up before the test fails.
constexpr int kModalLookMs = 20;

QString Plain(QString caption) {
  caption.remove('&');
  return caption;
}

}  // namespace

// The order matters: the window is activated once it is on the screen, because keyboard focus
// belongs to a widget of the active window.
TInputDriver::TInputDriver(QWidget& window) : window_(window) {
  platform::testing::TestQtApplication();
  if (!window_.isVisible()) window_.show();
  platform::testing::WaitUntilShown(window_);
  window_.activateWindow();
  platform::testing::SettleEvents();
}

QWidget* TInputDriver::Focused() const {
  QWidget* focused = QApplication::focusWidget();
  return focused != nullptr ? focused : &window_;
}

void TInputDriver::Type(const QString& text) {
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].unicode() < 0x80) {
      // The focus is asked for again at each character, since a key may move it, as when the first
      // one opens a cell's editor.
      QTest::keyClicks(Focused(), QString(text[i]));
    } else {
      // A character no key of its own gives (Japanese, as an input method
      // hands it over): a key event that carries only the text.
      const int units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
      // A character outside the 16-bit range is two units in a QString; both go out in one event
      // and the index then skips the second.
      const QString character = text.mid(i, units);
      i += units - 1;
      QTest::sendKeyEvent(QTest::Press, Focused(), Qt::Key_unknown, character, Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, Focused(), Qt::Key_unknown, character, Qt::NoModifier);
    }
    platform::testing::SettleEvents();
  }
}

void TInputDriver::Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QTest::keyClick(Focused(), key, modifiers);
  platform::testing::SettleEvents();
}

// A failed ASSERT_ leaves only this function: no click is made, but the calling test runs on.
void TInputDriver::ClickCell(QAbstractItemView& grid, int row, int column) {
  const QModelIndex index = grid.model()->index(row, column);
  ASSERT_TRUE(index.isValid()) << "no cell " << row << "," << column;
  // Scrolling and settling come first because visualRect depends on the scroll position; it is in
  // viewport coordinates, hence the click on the viewport.
  grid.scrollTo(index);
  platform::testing::SettleEvents();
  const QRect rect = grid.visualRect(index);
  ASSERT_FALSE(rect.isEmpty()) << "cell " << row << "," << column << " is not on show";
  QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  platform::testing::SettleEvents();
}

void TInputDriver::ClickButton(const char* object_name) {
  auto* widget = window_.findChild<QWidget*>(QString::fromUtf8(object_name));
  ASSERT_NE(widget, nullptr) << "no widget " << object_name;
  // A widget made of parts (a date picker's text and arrow) gets the click
  // in the part under the pointer, as a person's click does.
  const QPoint centre = widget->rect().center();
  QWidget* part = widget->childAt(centre);
  if (part != nullptr) {
    QTest::mouseClick(part, Qt::LeftButton, Qt::NoModifier, part->mapFrom(widget, centre));
  } else {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, centre);
  }
  platform::testing::SettleEvents();
}

bool TInputDriver::Close() {
  // False when the window refuses its close event, in which case it stays open.
  const bool closed = window_.close();
  platform::testing::SettleEvents();
  return closed;
}

void TInputDriver::AnswerModal(Qt::Key key) { AnswerWhenShown(key, QString()); }

void TInputDriver::AnswerModal(const QString& caption) { AnswerWhenShown(Qt::Key_unknown, caption); }

void TInputDriver::AnswerWhenShown(Qt::Key key, const QString& caption) {
  // The window owns the timer, but the callback uses this driver too, so the driver must live
  // until the answer is given.
  auto* timer = new QTimer(&window_);
  timer->setInterval(kModalLookMs);
  auto looks = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [this, timer, looks, key, caption] {
    QWidget* modal = QApplication::activeModalWidget();
    // The driven window may itself be modal, so it is not taken for the box to answer.
    if (modal == nullptr || modal == &window_ || !modal->isVisible()) {
      if (++*looks >= kModalLooks) {
        ADD_FAILURE() << "no modal widget came up to answer";
        timer->deleteLater();
        timer->stop();
      }
      return;
    }
    // Stopped before the answer is sent: the key or click may start another modal loop, where a
    // running timer would answer a second box.
    timer->stop();
    timer->deleteLater();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) modal_texts_ << box->text();
    if (caption.isEmpty()) {
      QWidget* target = modal->focusWidget() != nullptr ? modal->focusWidget() : modal;
      QTest::keyClick(target, key);
      return;
    }
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
      const QString shown = Plain(button->text());
      // The bracket keeps a longer word from matching: "はい" finds "はい(Y)" but not "はいる".
      if (shown == Plain(caption) || shown.startsWith(Plain(caption) + "(")) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        return;
      }
    }
    ADD_FAILURE() << "the modal widget has no button " << caption.toStdString();
    // Closes the unanswered box so that its loop can end and the test can report the failure.
    modal->close();
  });
  timer->start();
}

QLineEdit* OpenGridEditor(const QAbstractItemView& grid) {
  // A closed editor can remain a hidden child of the viewport until Qt deletes it, so visibility
  // decides.
  for (QLineEdit* editor : grid.viewport()->findChildren<QLineEdit*>())
    if (editor->isVisible()) return editor;
  return nullptr;
}

QStringList FieldNameTitles(const QAbstractItemView& grid) {
  QStringList titles;
  const QAbstractItemModel* model = grid.model();
  if (model == nullptr) return titles;
  static const QRegularExpression field_name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
  for (int column = 0; column < model->columnCount(); ++column) {
    const QString title = model->headerData(column, Qt::Horizontal).toString().trimmed();
    if (field_name.match(title).hasMatch()) titles << title;
  }
  return titles;
}

}  // namespace app::testing
