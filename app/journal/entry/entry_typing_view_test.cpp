// The voucher screen as a bookkeeper meets it, by keys alone: each field the
// keys or the screen move to has its text selected, so that what is typed
// replaces it (the date of the voucher before, a proposed tax class); one
// Escape does not throw a typed voucher away, and the question before a tab
// change waits for はい or いいえ; an account name wider than its field shows
// from its start. With KURA_SCREENSHOT_DIR set it leaves
// voucher_after_write.png, voucher_unsaved_question.png and
// voucher_long_name.png there.

#include "app/journal/entry/entry_view.h"

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/testing/input_driver_view.h"
#include "app/totals/testing/totals_fixture.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/qt_message_boxes.h"
#include "platform/ui/testing/qt_shown_text.h"
#include "platform/ui/testing/qt_test_application.h"

namespace app {
namespace {

using StoredRows = std::vector<std::vector<std::string>>;
using testing::TInputDriver;

std::string FocusName() {
  QWidget* focus = QApplication::focusWidget();
  return focus != nullptr ? focus->objectName().toStdString() : "(none)";
}

class EntryTypingTest : public testing::EntryScreenFolderTest {
 protected:
  EntryTypingTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    // January 2025: the date fields propose 2025/1/20, inside the fiscal
    // year 2024.
    clock_.clock().SetLocalNow({2025, 1, 20, 9, 0, 0, 0});
    WriteEntryScreenBook({testing::HighSchoolLine(30001, 1, "2024-04-10", "10110", "40100", 1000, "授業料の入金")});
    // 消耗品費 proposes the tax class 1.
    for (const char* table : {"kamoku", "Mkamoku"})
      testing::RunSql("AAA", std::string("UPDATE ") + table + " SET FlgF = 1 WHERE code = '50210'");
  }

  std::unique_ptr<TInput3> OpenScreen() {
    auto screen = std::make_unique<TInput3>(Program(), state_);
    screen->setGeometry(QApplication::primaryScreen()->availableGeometry());
    return screen;
  }

  static StoredRows Stored() {
    return Rows("AAA", "SELECT SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, LflgS, tekiyou1 FROM denpyou1 "
                "WHERE SNo > 30001 ORDER BY SNo, Sub_No");
  }

  platform::testing::ScopedFakeClock clock_;
  TEntryScreenState state_;
};

// One line of a voucher, from the debit code to the next line's: the credit
// amount is taken from the debit, the descriptions are left by Enter.
void TypeLine(TInputDriver& input, const char* debit, const char* amount, const char* credit, const char* text) {
  ASSERT_EQ(FocusName(), "L1");
  input.Type(debit);
  input.Enter();
  ASSERT_EQ(FocusName(), "L5");
  input.Type(amount);
  input.Enter();
  if (FocusName() == "L6") {
    // The proposed class 1 is replaced by the typed 0.
    input.Type("0");
    input.Enter();
  }
  ASSERT_EQ(FocusName(), "R1");
  input.Type(credit);
  input.Enter();
  ASSERT_EQ(FocusName(), "R5");
  input.Enter();
  ASSERT_EQ(FocusName(), "teki1");
  input.Type(text);
  input.Enter();
  input.Enter();
}

TEST_F(EntryTypingTest, TwoVouchersInARowTypedByKeysAloneAreStoredAsTyped) {
  auto screen = OpenScreen();
  TInputDriver input(*screen);
  ASSERT_EQ(FocusName(), "Edit6");
  // The first voucher: the day's field up to the month's and the year's,
  // each typed over.
  input.Press(Qt::Key_Up);
  ASSERT_EQ(FocusName(), "Edit5");
  input.Press(Qt::Key_Up);
  ASSERT_EQ(FocusName(), "Edit4");
  input.Type("2024");
  input.Enter();
  input.Type("5");
  input.Enter();
  ASSERT_EQ(FocusName(), "Edit6");
  input.Type("10");
  input.Enter();
  ASSERT_NO_FATAL_FAILURE(TypeLine(input, "50210", "3300", "10110", "コピー用紙"));
  input.Press(Qt::Key_F7);
  // The second: after the write the day's field holds the day before,
  // selected.
  platform::testing::SaveScreenshot(*screen, "voucher_after_write.png");
  ASSERT_EQ(FocusName(), "Edit6");
  EXPECT_EQ(screen->findChild<QLineEdit*>("Edit6")->selectedText().toStdString(), "10");
  EXPECT_EQ(screen->findChild<QLineEdit*>("Edit6")->text().toStdString(), "10");
  input.Type("25");
  input.Enter();
  ASSERT_NO_FATAL_FAILURE(TypeLine(input, "50100", "200000", "10110", "５月分給与"));
  input.Press(Qt::Key_F7);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{});
  EXPECT_EQ(Stored(), (StoredRows{{"30002", "1", "2024/05/10", "50210", "10110", "3300", "3300", "0", "コピー用紙"},
                            {"30003", "1", "2024/05/25", "50100", "10110", "200000", "200000", "", "５月分給与"}}));
  screen->done(QDialog::Accepted);
}

// Escape is no command of the screen: with a voucher typed and not written,
// it does nothing; with nothing typed, or all written, it closes the screen
// as any dialog's Escape does.
TEST_F(EntryTypingTest, EscapeLeavesATypedVoucherOnTheScreen) {
  auto screen = OpenScreen();
  TInputDriver input(*screen);
  input.Enter();  // from the day to the first line
  input.Type("50100");
  input.Enter();
  input.Type("5000");
  input.Escape();
  EXPECT_TRUE(screen->isVisible()) << "a new voucher with a typed line";
  EXPECT_EQ(screen->Panel(0).Left[4]->text().toStdString(), "5000");
  input.Enter();
  input.Type("10110");
  input.Enter();
  input.Enter();
  input.Press(Qt::Key_F7);
  EXPECT_EQ(Stored(), (StoredRows{{"30002", "1", "2025/01/20", "50100", "10110", "5000", "5000", "", ""}}));
  // The written voucher again, a description typed: a correction not written.
  input.Press(Qt::Key_PageDown);
  ASSERT_EQ(screen->findChild<QLineEdit*>("EditEx1")->text().toStdString(), "30002");
  QTest::mouseClick(screen->Panel(0).Teki1, Qt::LeftButton);
  input.Type("給与");
  input.Escape();
  EXPECT_TRUE(screen->isVisible()) << "a correction typed";
  input.ClickButton("BitBtn5");  // 編集前に戻す
  input.Escape();
  EXPECT_FALSE(screen->isVisible()) << "nothing unsaved: Escape closes";
}

// The split chart names an item with its large account before "／"; such a
// name is wider than the grid's name field and shows from its start, the
// large account first, however the code field was left, voucher after
// voucher.
TEST_F(EntryTypingTest, ALongAccountNameShowsFromItsStartInTheLineGrid) {
  const std::string long_name = "教育研究経費／消耗品費";
  for (const char* table : {"kamoku", "Mkamoku"})
    testing::RunSql("AAA", std::string("UPDATE ") + table + " SET 科目名 = '　　" + long_name + "' WHERE code = '50210'");
  auto screen = OpenScreen();
  screen->setGeometry(0, 0, 1024, 768);
  TInputDriver input(*screen);
  const TEntryPanel& line1 = screen->Panel(0);
  auto click = [](QLineEdit* field) {
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    platform::testing::SettleEvents();
  };
  auto expect_name_from_start = [&](QLineEdit* name, const char* after) {
    const QString shown = platform::testing::ShownText(*name);
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8("教育研究経費"))) << after << ": " << shown.toStdString();
    EXPECT_NE(name->text().toStdString().find(long_name), std::string::npos) << after;
  };

  // Voucher 30002: the debit code left by Enter.
  input.Enter();
  ASSERT_NO_FATAL_FAILURE(TypeLine(input, "50210", "3300", "10110", "コピー用紙"));
  expect_name_from_start(line1.Left[1], "Enter");
  input.Press(Qt::Key_F7);

  // Voucher 30003, the long name on the credit: looked up by Enter, then
  // the fields around it left by Tab, by clicks and by Escape (which keeps
  // the typed voucher); each repaint of the line shows the name from its
  // start.
  input.Type("21");
  input.Enter();
  ASSERT_EQ(FocusName(), "L1");
  input.Type("10110");
  click(line1.Right[0]);
  input.Type("50210");
  input.Enter();
  expect_name_from_start(line1.Right[1], "Enter");
  input.Tab();
  expect_name_from_start(line1.Right[1], "Tab");
  click(line1.Left[4]);
  input.Type("1100");
  click(line1.Right[4]);
  input.Type("1100");
  input.Escape();
  ASSERT_TRUE(screen->isVisible());
  expect_name_from_start(line1.Right[1], "clicks and Escape");
  platform::testing::SaveScreenshot(*screen, "voucher_long_name.png");
  input.Press(Qt::Key_F7);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{});
  EXPECT_EQ(Stored(), (StoredRows{{"30002", "1", "2025/01/20", "50210", "10110", "3300", "3300", "0", "コピー用紙"},
                                  {"30003", "1", "2025/01/21", "10110", "50210", "1100", "1100", "", ""}}));

  // The written vouchers again: the loaded names show from their start too.
  input.Press(Qt::Key_PageDown);
  ASSERT_EQ(screen->findChild<QLineEdit*>("EditEx1")->text().toStdString(), "30003");
  expect_name_from_start(line1.Right[1], "a load");
  platform::testing::SaveScreenshot(*screen, "voucher_long_name_loaded.png");
  screen->done(QDialog::Accepted);
}

// When the next message box comes up: Escape, then, with the box still up,
// a click on `caption`.
void EscapeThenClick(QObject* context, const char* caption, bool& stayed_up) {
  auto* timer = new QTimer(context);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, caption, &stayed_up] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    platform::testing::WaitUntilShown(*box);
    platform::testing::SaveScreenshot(*box, "voucher_unsaved_question.png");
    QTest::keyClick(box->focusWidget() != nullptr ? box->focusWidget() : box, Qt::Key_Escape);
    QApplication::processEvents();
    stayed_up = box->isVisible();
    if (!stayed_up) return;
    for (QAbstractButton* button : box->buttons())
      if (button->text().remove('&').startsWith(QString::fromUtf8(caption))) button->click();
  });
  timer->start();
}

TEST_F(EntryTypingTest, TheUnsavedVoucherQuestionIsAnsweredByItsButtonsAlone) {
  platform::QtMessageBoxes qt_boxes;
  platform::MessageBoxService* scripted = platform::SetMessageBoxService(&qt_boxes);
  auto screen = OpenScreen();
  {
    TInputDriver input(*screen);
    input.Enter();
    ASSERT_NO_FATAL_FAILURE(TypeLine(input, "50100", "7000", "10110", "手当"));
    bool stayed_up = false;
    EscapeThenClick(screen.get(), "はい", stayed_up);
    QTabBar* tabs = screen->PageControl1()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    platform::testing::SettleEvents();
    EXPECT_TRUE(stayed_up) << "Escape answered the question";
  }
  platform::SetMessageBoxService(scripted);
  EXPECT_EQ(Stored(), (StoredRows{{"30002", "1", "2025/01/20", "50100", "10110", "7000", "7000", "", "手当"}}));
  screen->done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
