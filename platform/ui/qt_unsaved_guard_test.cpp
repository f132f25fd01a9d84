#include "platform/ui/qt_unsaved_guard.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>

#include <string>

#include <gtest/gtest.h>

#include "platform/ui/testing/qt_test_application.h"

namespace platform {
namespace {

struct Screen {
  Screen() {
    auto* layout = new QVBoxLayout(&form);
    edit = new QLineEdit("2026", &form);
    layout->addWidget(edit);
    form.show();
    testing::WaitUntilShown(form);
    edit->setFocus();
    QApplication::processEvents();
  }
  QDialog form;
  QLineEdit* edit = nullptr;
};

// Escape reaches the screen when the focused control leaves it; a screen
// holding unsaved data stays open, one without closes as dialogs do.
TEST(UnsavedGuardTest, EscapeClosesAScreenOnlyWhenItHoldsNothingUnsaved) {
  testing::TestQtApplication();
  for (const bool unsaved : {true, false}) {
    SCOPED_TRACE(unsaved);
    Screen screen;
    bool asked = false;
    GuardUnsavedData(screen.form, [&] {
      asked = true;
      return unsaved;
    });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(screen.edit, &escape);
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_EQ(screen.form.isVisible(), unsaved);
    EXPECT_EQ(screen.form.result(), QDialog::Rejected);
  }
}

// The close box (the window system's close) settles what the screen holds
// first: a settle that says no keeps the screen open; nothing held, nothing
// is settled.
TEST(UnsavedGuardTest, EveryCloseSettlesTheUnsavedDataFirst) {
  testing::TestQtApplication();
  struct Case {
    bool unsaved;
    bool settles;
    bool settled;  // settle was run
    bool closed;
  } cases[] = {{true, true, true, true}, {true, false, true, false}, {false, false, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("unsaved ") + (c.unsaved ? "1" : "0") + ", settles " + (c.settles ? "1" : "0"));
    Screen screen;
    bool settled = false;
    GuardUnsavedData(
        screen.form, [&] { return c.unsaved; },
        [&] {
          settled = true;
          return c.settles;
        });
    EXPECT_EQ(screen.form.close(), c.closed);
    EXPECT_EQ(settled, c.settled);
    EXPECT_EQ(screen.form.isVisible(), !c.closed);
  }
}

// The main window closing closes the screens over it first; one that keeps
// its data keeps the main window open too.
TEST(UnsavedGuardTest, TheMainWindowClosesTheScreensOverItFirst) {
  testing::TestQtApplication();
  for (const bool settles : {true, false}) {
    SCOPED_TRACE(settles);
    QMainWindow main;
    main.show();
    testing::WaitUntilShown(main);
    QDialog screen(&main);
    int settled = 0;
    GuardUnsavedData(
        screen, [] { return true; },
        [&] {
          ++settled;
          return settles;
        });
    bool closed_over = false;
    QTimer::singleShot(0, [&] {
      closed_over = CloseScreensOver(main);
      if (!closed_over) screen.done(QDialog::Rejected);
    });
    screen.exec();
    EXPECT_EQ(closed_over, settles);
    EXPECT_EQ(settled, 1);
  }
}

}  // namespace
}  // namespace platform
