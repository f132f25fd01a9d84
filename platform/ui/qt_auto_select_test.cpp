#include "platform/ui/qt_auto_select.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "platform/ui/qt_escape_guard.h"
#include "platform/ui/testing/qt_test_application.h"

namespace platform {
namespace {

// A form with two edits that hold text; the second is the one entered.
struct TwoEdits {
  TwoEdits() {
    auto* layout = new QVBoxLayout(&form);
    first = new QLineEdit("2026", &form);
    second = new QLineEdit("12", &form);
    layout->addWidget(first);
    layout->addWidget(second);
    form.show();
    testing::WaitUntilShown(form);
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    first->setFocus();
    QApplication::processEvents();
  }
  QDialog form;
  QLineEdit* first = nullptr;
  QLineEdit* second = nullptr;
};

// Typing over an entered field replaces its text; how the field was entered
// decides whether it was selected.
TEST(AutoSelectTest, AnEditEnteredByKeysOrByTheProgramSelectsItsText) {
  testing::TestQtApplication();
  struct Case {
    Qt::FocusReason Reason;
    const char* After;  // the text after typing "4"
  };
  const Case cases[] = {
      {Qt::TabFocusReason, "4"},      {Qt::BacktabFocusReason, "4"},        {Qt::OtherFocusReason, "4"},
      {Qt::ShortcutFocusReason, "4"}, {Qt::MouseFocusReason, "124"},        {Qt::PopupFocusReason, "124"},
      // The field a window shows with, at its first activation.
      {Qt::ActiveWindowFocusReason, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Reason);
    TwoEdits edits;
    edits.second->setCursorPosition(2);
    edits.second->setFocus(c.Reason);
    QApplication::processEvents();
    ASSERT_TRUE(edits.second->hasFocus());
    QKeyEvent four(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, "4");
    QApplication::sendEvent(edits.second, &four);
    EXPECT_EQ(edits.second->text().toStdString(), c.After);
  }
}

// A message box or another window takes the activation for a while: the
// field the user stood in gets the focus back as it was left.
TEST(AutoSelectTest, TheFocusComingBackToItsWindowIsNoEntering) {
  testing::TestQtApplication();
  TwoEdits edits;
  edits.second->setFocus(Qt::MouseFocusReason);
  edits.second->setCursorPosition(2);
  QDialog other;
  other.show();
  testing::WaitUntilShown(other);
  QApplication::setActiveWindow(&other);
  QApplication::processEvents();
  ASSERT_FALSE(edits.second->hasFocus());
  other.hide();
  QApplication::setActiveWindow(&edits.form);
  QApplication::processEvents();
  ASSERT_TRUE(edits.second->hasFocus());
  EXPECT_FALSE(edits.second->hasSelectedText());
  QKeyEvent four(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, "4");
  QApplication::sendEvent(edits.second, &four);
  EXPECT_EQ(edits.second->text().toStdString(), "124");
}

TEST(AutoSelectTest, TheProgramEntersAFieldAgainThatHasTheFocusAlready) {
  testing::TestQtApplication();
  TwoEdits edits;
  // A screen wrote its voucher and shows the date anew in the field the
  // user stands in.
  edits.first->setText("2025");
  ASSERT_FALSE(edits.first->hasSelectedText());
  FocusByProgram(edits.first);
  EXPECT_EQ(edits.first->selectedText().toStdString(), "2025");
  FocusByProgram(edits.second);
  EXPECT_TRUE(edits.second->hasFocus());
  EXPECT_EQ(edits.second->selectedText().toStdString(), "12");
}

TEST(AutoSelectTest, AnEditWithItsOwnEntryRulesIsLeftToThem) {
  testing::TestQtApplication();
  TwoEdits edits;
  KeepOwnEntrySelection(*edits.second);
  edits.second->setCursorPosition(2);
  edits.second->setFocus(Qt::TabFocusReason);  // Qt's own edit selects on Tab
  edits.second->setCursorPosition(2);
  FocusByProgram(edits.second);
  EXPECT_FALSE(edits.second->hasSelectedText());
  edits.first->setFocus(Qt::OtherFocusReason);
  edits.second->setFocus(Qt::OtherFocusReason);
  EXPECT_FALSE(edits.second->hasSelectedText());
}

// Escape reaches the screen when the focused control leaves it; a screen
// holding unsaved data stays open, one without closes as dialogs do.
TEST(EscapeGuardTest, EscapeClosesAScreenOnlyWhenItHoldsNothingUnsaved) {
  testing::TestQtApplication();
  for (const bool unsaved : {true, false}) {
    SCOPED_TRACE(unsaved);
    TwoEdits edits;
    bool asked = false;
    KeepOpenOnEscapeWhile(edits.form, [&] {
      asked = true;
      return unsaved;
    });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edits.second, &escape);
    QApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_EQ(edits.form.isVisible(), unsaved);
    EXPECT_EQ(edits.form.result(), QDialog::Rejected);
  }
}

}  // namespace
}  // namespace platform
