// A voucher typed on the voucher screen with the keyboard alone: three
// lines through the account picker, "12/", the credit amount taken from the
// debit, the learning box and the copy of the line above; F7 writes it and
// the number search reads it back with the same fields. The picker and the
// learning box are scripted as a user would work them (the learning box's
// own rules run); messages are scripted. Under an X server (xvfb-run with
// QT_QPA_PLATFORM=xcb) it leaves voucher_typed.png in the working folder.

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/journal/entry/entry_view.h"
#include "app/journal/learning/learning_box_model.h"
#include "app/masters/charts/picker_model.h"
#include "app/journal/entry/testing/entry_screen_book.h"
#include "app/program/program.h"
#include "platform/os/testing/fake_clock.h"
#include "platform/ui/modal_result.h"
#include "platform/ui/qt_japanese.h"
#include "platform/ui/testing/qt_test_application.h"
#include "platform/ui/testing/scripted_services.h"

namespace app {
namespace {

testing::TBookLine KeyboardLine(int sno, const char* debit, const char* credit, testing::Yen amount) {
  testing::TBookLine line;
  line.SNo = sno;
  line.date = "2024-05-01";
  line.FlgT = 3;
  line.Lcode = debit;
  line.Rcode = credit;
  line.Lkingaku = line.Rkingaku = amount;
  return line;
}

class EntryKeyboardTest : public testing::EntryScreenFolderTest {
 protected:
  EntryKeyboardTest() {
    platform::UseIpaScreenFont(platform::testing::TestQtApplication());
    clock_.clock().SetLocalNow({2024, 6, 15, 9, 0, 0, 0});
    WriteEntryScreenBook({KeyboardLine(30001, "10110", "40100", 1000), KeyboardLine(30002, "50100", "10110", 2000),
                          KeyboardLine(30003, "50220", "10110", 3000)});
    PickerModel::ClearJumpBuffers();
  }

  static void Settle(QWidget& window) { platform::testing::WaitUntilShown(window); }

  static void Key(Qt::Key key, const QString& text = QString()) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
  }
  static void Enter() { Key(Qt::Key_Return); }
  // Types `text` a character at a time.
  static void Type(const QString& text) {
    for (QChar c : text) Key(Qt::Key_unknown, QString(c));
  }
  static std::string FocusName() {
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName().toStdString() : "(none)";
  }
  static std::vector<std::string> PanelTexts(TInput3& screen, int panel) {
    const TEntryPanel& p = screen.Panel(panel);
    return {p.Left[0]->text().toStdString(), p.Left[1]->text().toStdString(), p.Left[4]->text().toStdString(),
            p.Right[0]->text().toStdString(), p.Right[1]->text().toStdString(), p.Right[4]->text().toStdString(),
            p.Teki1->text().toStdString()};
  }

  platform::testing::ScopedFakeClock clock_;
  platform::testing::ScriptedModalScreens screens_;
  TEntryScreenState state_;
};

TEST_F(EntryKeyboardTest, AThreeLineVoucherTypedWithTheKeyboardIsWrittenAndReadBack) {
  // In the picker the user goes one account down (past the total line the
  // nearest code is) and presses Enter.
  screens_.OnShow("Tkamoku_SEL", [] {
    PickerInUse()->Table().Next();
    return platform::mrOk;
  });
  // In the learning box: 挿入, the text, Enter.
  screens_.OnShow(kLearningBoxName, [this] {
    LearningBoxModel box(Program());
    box.FormShow();
    box.Button2Click();
    box.SetCurrentText(Cp932String::FromUtf8("授業料／４月分"));
    box.DBGrid1Enter();
    return platform::mrOk;
  });
  TInput3 screen(Program(), state_);
  screen.setGeometry(QApplication::primaryScreen()->availableGeometry());
  screen.show();
  screen.activateWindow();
  Settle(screen);
  ASSERT_GE(screen.PanelCount(), 4);
  ASSERT_EQ(screen.findChild<QLineEdit*>("EditEx1")->text().toStdString(), "30004");

  screen.findChild<QLineEdit*>("Edit6")->setFocus();
  Enter();
  ASSERT_EQ(FocusName(), "L1");
  // Line 1: 101 and the picker, "12/", Enter on the empty credit amount,
  // the learning box.
  Type("101");
  Enter();
  EXPECT_EQ(FocusName(), "L5");
  Type("12/");
  EXPECT_EQ(screen.Panel(0).Left[4]->text().toStdString(), "12,000");
  Enter();
  EXPECT_EQ(FocusName(), "R1");
  Type("40100");
  Enter();
  EXPECT_EQ(FocusName(), "R5");
  Enter();
  EXPECT_EQ(FocusName(), "teki1");
  Enter();
  EXPECT_EQ(FocusName(), "teki2");
  Enter();
  // Line 2.
  ASSERT_EQ(QApplication::focusWidget(), screen.Panel(1).Left[0]);
  Type("50100");
  Enter();
  Type("5000");
  Enter();
  Type("10110");
  Enter();
  Enter();
  Type("給与");
  Enter();
  Enter();
  // Line 3: the line above again.
  ASSERT_EQ(QApplication::focusWidget(), screen.Panel(2).Left[0]);
  Type("*");
  EXPECT_EQ(FocusName(), "teki1");
  Enter();
  Enter();
  EXPECT_EQ(screen.findChild<QLineEdit*>("Lkei")->text().toStdString(), "22,000");
  const std::vector<std::vector<std::string>> typed = {PanelTexts(screen, 0), PanelTexts(screen, 1),
                                                       PanelTexts(screen, 2)};
  EXPECT_EQ(typed[0], (std::vector<std::string>{"10110", "現金", "12,000", "40100", "授業料", "12,000",
                                                "授業料／４月分"}));

  if (qgetenv("QT_QPA_PLATFORM") == "xcb") {
    Settle(screen);
    EXPECT_TRUE(screen.screen()->grabWindow(screen.winId()).save("voucher_typed.png", "PNG"));
  }
  Key(Qt::Key_F7);
  EXPECT_TRUE(boxes_.texts().empty());
  EXPECT_EQ(Rows("AAA", "Select Sub_No, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1 From denpyou1 Where SNo=30004 "
                        "Order By Sub_No"),
            (std::vector<std::vector<std::string>>{{"1", "10110", "40100", "12000", "12000", "授業料／４月分"},
                                                   {"2", "50100", "10110", "5000", "5000", "給与"},
                                                   {"3", "50100", "10110", "5000", "5000", "給与"}}));
  EXPECT_EQ(Rows("WWW", "Select 摘要名 From tekiyou Where code1='10110' And code2='40100'"),
            (std::vector<std::vector<std::string>>{{"授業料／"}}));
  EXPECT_EQ(screen.findChild<QLineEdit*>("EditEx1")->text().toStdString(), "30005");

  // The number search reads it back with the same fields.
  auto* search = screen.findChild<QLineEdit*>("Edit3");
  search->setFocus();
  search->setText("30004");
  Enter();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PanelTexts(screen, i), typed[i]) << "line " << i + 1;

  // A voucher that breaks a rule shows its message and writes nothing.
  screen.Panel(0).Right[4]->setFocus();
  screen.Panel(0).Right[4]->selectAll();
  Type("9");
  Key(Qt::Key_F7);
  EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"伝票が不備ですから登録できません。\n"
                                                     "この伝票は借方合計 22,000 と貸方合計 10,009 が一致しません。"});
  EXPECT_EQ(Value("AAA", "Select Rkingaku From denpyou1 Where SNo=30004 And Sub_No=1"), "12000");
  screen.done(QDialog::Accepted);
}

}  // namespace
}  // namespace app
