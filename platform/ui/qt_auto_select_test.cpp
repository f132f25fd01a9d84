#include "platform/ui/qt_auto_select.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QDateEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include "platform/os/testing/beep_counter.h"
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

// Characters typed into `widget` key by key, as the keyboard sends them.
void Type(QWidget* widget, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    const QString character(QChar::fromLatin1(*c));
    const int key = character.toUpper().at(0).unicode();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
    QApplication::sendEvent(widget, &release);
  }
  QApplication::processEvents();
}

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

// A spin or date box takes typing as an edit does: entered by keys, by the
// program or with its window's first showing, its whole text is selected (a
// date box's own choice would be the year alone), so that a year typed over
// it replaces it.
TEST(AutoSelectTest, SpinAndDateBoxesEnteredSelectTheirWholeText) {
  testing::TestQtApplication();
  for (const Qt::FocusReason reason :
       {Qt::TabFocusReason, Qt::BacktabFocusReason, Qt::OtherFocusReason, Qt::ActiveWindowFocusReason}) {
    SCOPED_TRACE(reason);
    TwoEdits edits;
    auto* year = new QSpinBox(&edits.form);
    year->setRange(1990, 2100);
    year->setValue(2025);
    auto* date = new QDateEdit(QDate(2025, 4, 1), &edits.form);
    date->setDisplayFormat("yyyy/MM/dd");
    edits.form.layout()->addWidget(year);
    edits.form.layout()->addWidget(date);
    QApplication::processEvents();
    for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(year), static_cast<QAbstractSpinBox*>(date)}) {
      edits.first->setFocus(Qt::OtherFocusReason);
      box->setFocus(reason);
      QApplication::processEvents();
      ASSERT_TRUE(box->hasFocus());
      auto* text = box->findChild<QLineEdit*>();
      EXPECT_EQ(text->selectedText(), text->text()) << box->metaObject()->className();
    }
    edits.first->setFocus(Qt::OtherFocusReason);
    year->setFocus(reason);
    Type(year, "2024");
    EXPECT_EQ(year->text().toStdString(), "2024");
    FocusByProgram(date);
    EXPECT_EQ(date->findChild<QLineEdit*>()->selectedText().toStdString(), "2025/04/01");
  }
}

// A message box or another window takes the activation while the screen
// shows its field's text anew (a screen reading what was left): back in the
// window, the field is as the user left it, selected.
TEST(AutoSelectTest, AFieldKeepsItsSelectionAcrossAWindowSwitch) {
  testing::TestQtApplication();
  TwoEdits edits;
  edits.second->setFocus(Qt::TabFocusReason);
  ASSERT_EQ(edits.second->selectedText().toStdString(), "12");
  struct Refill : QObject {
    QLineEdit* edit;
    explicit Refill(QLineEdit* e) : edit(e) { e->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::FocusOut) edit->setText(edit->text());
      return false;
    }
  } refill(edits.second);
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
  Type(edits.second, "16");
  EXPECT_EQ(edits.second->text().toStdString(), "16");
}

// A character a box cannot take is never dropped without a sign: a full
// field, a key a spin box refuses, a spin box left with a text it cannot
// take (it shows its old value again) each beep.
TEST(AutoSelectTest, AKeyOrValueABoxCannotTakeBeeps) {
  testing::TestQtApplication();
  TwoEdits edits;
  auto* year = new QSpinBox(&edits.form);
  year->setRange(1990, 2100);
  year->setValue(2025);
  edits.form.layout()->addWidget(year);
  edits.second->setMaxLength(2);
  edits.second->setFocus(Qt::TabFocusReason);
  testing::ScopedBeepCounter beeps;
  Type(edits.second, "16");
  EXPECT_EQ(beeps.count(), 0) << "the selected text is replaced";
  Type(edits.second, "7");
  EXPECT_EQ(edits.second->text().toStdString(), "16");
  EXPECT_EQ(beeps.count(), 1) << "the full field refused the key";
  year->setFocus(Qt::TabFocusReason);
  Type(year, "2x");
  EXPECT_EQ(beeps.count(), 2) << "the spin box refused a letter";
  edits.first->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(year->value(), 2025);
  EXPECT_EQ(beeps.count(), 3) << "2 is no year: the box took its old value back";
}

}  // namespace
}  // namespace platform
